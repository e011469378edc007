/*
 * Wraps a C stdio file as a TagLib stream that remembers the first I/O error instead of losing it
 * in TagLib's return values. Failing reads, writes, seeks, truncations, syncs and closes store
 * errno (EIO when errno is zero) in error_, and later failures do not overwrite it. The length is
 * cached in length_, which is reset to -1 whenever a write may change it and measured again by
 * seeking to the end. insert and removeBlock shift the file's tail in 1 MiB blocks through read_at
 * and write_at, stopping once an error is recorded.
 */
#include "tags/checked_stream.h"

#include "core/errors.h"
#include "core/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vellora {

namespace {
// Moving the tail of a file for an insertion or a removal goes in blocks of this size.
constexpr std::size_t MOVE_BLOCK = 1 << 20;
} // namespace

// A failed open throws with the errno from that open, so a constructed stream starts with an open
// file; file_ becomes null only through close().
CheckedFileStream::CheckedFileStream(const QString &path, bool writable)
    : path_(path), native_(path), writable_(writable)
{
    file_ = open_native_file(path, writable);
    if (!file_)
        throw FileSystemError(std::error_code(errno, std::generic_category()), path);
}

// Closes without syncing or recording errors; only close() reports them.
CheckedFileStream::~CheckedFileStream()
{
    if (file_)
        std::fclose(file_);
}

// Only the first error is kept. An errno of zero becomes EIO, so a recorded failure never reads as
// success.
void CheckedFileStream::record_failure()
{
    if (!error_)
        error_ = std::error_code(errno ? errno : EIO, std::generic_category());
}

TagLib::FileName CheckedFileStream::name() const
{
    return native_;
}

// Example: at position 100 in a 150-byte file, a request for 4096 bytes reads 50. A short read
// without ferror is the end of the file, not a failure; the block shrinks to what was read.
TagLib::ByteVector CheckedFileStream::readBlock(unsigned long wanted)
{
    if (!file_ || wanted == 0)
        return {};
    // A damaged header may ask for more than the file holds: read what there is.
    const long position = tell();
    const long size = length();
    if (position >= 0 && size >= position)
        wanted = std::min<unsigned long>(wanted, static_cast<unsigned long>(size - position));
    TagLib::ByteVector block(static_cast<unsigned int>(wanted), '\0');
    const std::size_t got = std::fread(block.data(), 1, wanted, file_);
    if (got < wanted && std::ferror(file_))
        record_failure();
    block.resize(static_cast<unsigned int>(got));
    return block;
}

void CheckedFileStream::writeBlock(const TagLib::ByteVector &data)
{
    if (!file_ || data.isEmpty())
        return;
    length_ = -1; // the write may go past the end
    if (std::fwrite(data.data(), 1, data.size(), file_) != data.size())
        record_failure();
}

// errno is reset, so a failure that sets no errno records EIO rather than a stale code. A known
// length grows to cover the write: 10 bytes at 95 in a 100-byte file make it 105.
bool CheckedFileStream::write_at(long offset, const char *data, std::size_t size)
{
    errno = 0;
    if (std::fseek(file_, offset, SEEK_SET) != 0 || std::fwrite(data, 1, size, file_) != size) {
        length_ = -1;
        record_failure();
        return false;
    }
    if (length_ >= 0)
        length_ = std::max(length_, offset + long(size));
    return true;
}

std::size_t CheckedFileStream::read_at(long offset, char *data, std::size_t size)
{
    if (std::fseek(file_, offset, SEEK_SET) != 0) {
        record_failure();
        return 0;
    }
    const std::size_t got = std::fread(data, 1, size, file_);
    if (got < size && std::ferror(file_))
        record_failure();
    return got;
}

// When the new data is no longer than the replaced range, it is written in place. Example: 4 bytes
// over 10 writes the 4, then removes the 6 bytes after them.
void CheckedFileStream::insert(const TagLib::ByteVector &data, unsigned long start, unsigned long replace)
{
    if (!file_)
        return;
    const long begin = long(start);
    if (data.size() <= replace) {
        write_at(begin, data.data(), data.size());
        if (data.size() < replace)
            removeBlock(start + data.size(), replace - data.size());
        return;
    }
    // Moves the tail [start + replace, end) forward by the growth, last block first, so that no
    // byte is overwritten before it was moved.
    const long growth = long(data.size() - replace);
    // Example: 30 bytes replacing 10 at offset 100 in a 1000-byte file give growth 20 and tail
    // 110, so [110, 1000) moves to [130, 1020), starting from its end.
    const long tail = begin + long(replace);
    std::vector<char> buffer(MOVE_BLOCK);
    for (long end = length(); end > tail && !error_;) {
        const long size = std::min<long>(long(MOVE_BLOCK), end - tail);
        end -= size;
        if (read_at(end, buffer.data(), std::size_t(size)) != std::size_t(size)) {
            record_failure();
            break;
        }
        write_at(end + growth, buffer.data(), std::size_t(size));
    }
    write_at(begin, data.data(), data.size());
}

// Copies everything after the removed range down block by block until a read returns nothing, then
// cuts the file where the copy ended. Example: removing 6 bytes at 10 from a 100-byte file copies
// [16, 100) to [10, 94) and truncates to 94.
void CheckedFileStream::removeBlock(unsigned long start, unsigned long length)
{
    if (!file_ || length == 0)
        return;
    long from = long(start + length);
    long to = long(start);
    std::vector<char> buffer(MOVE_BLOCK);
    while (!error_) {
        const std::size_t got = read_at(from, buffer.data(), buffer.size());
        if (got == 0)
            break;
        write_at(to, buffer.data(), got);
        from += long(got);
        to += long(got);
    }
    truncate(to);
}

void CheckedFileStream::seek(long offset, Position position)
{
    if (!file_)
        return;
    const int whence = position == Beginning ? SEEK_SET : position == Current ? SEEK_CUR : SEEK_END;
    if (std::fseek(file_, offset, whence) != 0)
        record_failure();
}

void CheckedFileStream::clear()
{
    if (file_)
        std::clearerr(file_);
}

long CheckedFileStream::tell() const
{
    return file_ ? std::ftell(file_) : 0;
}

// Measured by seeking to the end and back to the old position; the result is cached until a write
// resets it.
long CheckedFileStream::length()
{
    if (!file_)
        return 0;
    if (length_ >= 0)
        return length_;
    const long position = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    const long end = std::ftell(file_);
    std::fseek(file_, position, SEEK_SET);
    length_ = end;
    return end;
}

void CheckedFileStream::truncate(long length)
{
    if (!file_)
        return;
    length_ = -1;
    if (truncate_native_file(file_, length) != 0)
        record_failure();
    else
        length_ = length;
}

// Syncs before closing so that errors from writing out buffered data reach error_. file_ becomes
// null, so every later call does nothing.
void CheckedFileStream::close()
{
    if (!file_)
        return;
    if (sync_native_file(file_) != 0)
        record_failure();
    if (std::fclose(file_) != 0)
        record_failure();
    file_ = nullptr;
}

} // namespace vellora
