#include "tags/read_stream.h"

#include <algorithm>
#include <cstring>

namespace vellora {

BufferedReadStream::BufferedReadStream(const QString &path) : name_(path), file_(path)
{
}

TagLib::ByteVector BufferedReadStream::readBlock(unsigned long length)
{
    if (!isOpen() || length == 0)
        return {};
    // A damaged file may ask for any length, up to ULONG_MAX: never more than the file holds.
    const long long available = std::max(0LL, file_.size() - position_);
    const long long wanted =
        length < static_cast<unsigned long long>(available) ? static_cast<long long>(length) : available;
    if (wanted == 0)
        return {};
    TagLib::ByteVector block(static_cast<unsigned int>(wanted));
    long long got = 0;
    if (wanted > WINDOW_BYTES) {
        got = file_.read_at(position_, block.data(), wanted); // a picture, say: read straight through
    } else {
        const long long window_end = window_start_ + static_cast<long long>(window_.size());
        if (position_ < window_start_ || position_ + wanted > window_end)
            load_window_for(wanted);
        const long long in_window = std::clamp<long long>(
            window_start_ + static_cast<long long>(window_.size()) - position_, 0, wanted);
        if (in_window > 0)
            std::memcpy(block.data(), window_.data() + (position_ - window_start_), std::size_t(in_window));
        got = in_window;
    }
    block.resize(static_cast<unsigned int>(got));
    position_ += got;
    return block;
}

void BufferedReadStream::load_window_for(long long length)
{
    // Forwards the window starts at the read; backwards it ends with it.
    const bool backwards = position_ < window_start_ && !window_.empty();
    const long long start = backwards ? std::max(0LL, position_ + length - WINDOW_BYTES) : position_;
    const long long size = std::min<long long>(WINDOW_BYTES, file_.size() - start);
    window_.resize(std::size_t(size));
    window_start_ = start;
    window_.resize(std::size_t(file_.read_at(start, window_.data(), size)));
}

void BufferedReadStream::seek(long offset, Position position)
{
    long long base = 0;
    if (position == Current)
        base = position_;
    else if (position == End)
        base = file_.size();
    // As the C library does, a seek before the start fails and leaves the position; past the end
    // is allowed and reads nothing.
    if (base + offset >= 0)
        position_ = base + offset;
}

} // namespace vellora
