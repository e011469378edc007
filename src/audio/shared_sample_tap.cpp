#include "audio/shared_sample_tap.h"

#include "audio/exclusive_host.h"

#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>

namespace vellora {

SharedSampleTap::~SharedSampleTap()
{
    close();
}

bool SharedSampleTap::open(const QString &path)
{
    close();
    SF_INFO info{};
    SoundFile file = exclusive_host::open_sound_file(QFileInfo(path).absoluteFilePath(), &info);
    if (!file || info.samplerate <= 0 || info.channels <= 0)
        return false;
    file_ = std::move(file);
    path_ = path;
    sample_rate_ = info.samplerate;
    channels_ = info.channels;
    frame_count_ = info.frames;
    next_frame_ = kept_start_ = 0;
    kept_.clear();
    return true;
}

void SharedSampleTap::close()
{
    file_.reset();
    path_.clear();
    sample_rate_ = channels_ = 0;
    frame_count_ = next_frame_ = kept_start_ = 0;
    kept_.clear();
}

TapBlock SharedSampleTap::block_at(qint64 position_ms, int frames)
{
    TapBlock block;
    if (!file_ || frames <= 0 || position_ms < 0)
        return block;
    const qint64 start = position_ms * sample_rate_ / 1000;
    if (start >= frame_count_)
        return block;
    const qint64 end = std::min<qint64>(start + frames, frame_count_);
    // Consecutive ticks ask for blocks that overlap the last one (the player moved on by less than
    // a block) or lie a little after it. The frames decoded last time from the block's start on are
    // kept, so only the new ones are decoded; a gap is read through rather than sought, since a
    // seek in a compressed file decodes far more than the few frames skipped. Only a jump back
    // past the kept frames or far ahead seeks.
    if (next_frame_ < 0 || start < kept_start_ || start > next_frame_) {
        kept_.clear();
        if (!move_to(start)) {
            next_frame_ = -1;
            return block;
        }
        kept_start_ = next_frame_ = start;
    }
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(start - kept_start_));
    kept_start_ = start;
    if (end > next_frame_) {
        const auto wanted = static_cast<sf_count_t>(end - next_frame_);
        interleaved_.resize(static_cast<std::size_t>(wanted) * static_cast<std::size_t>(channels_));
        const sf_count_t got =
            std::max<sf_count_t>(sf_readf_float(file_.get(), interleaved_.data(), wanted), 0);
        next_frame_ += got;
        for (sf_count_t f = 0; f < got; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < channels_; ++c)
                sum += interleaved_[static_cast<std::size_t>(f * channels_ + c)];
            kept_.push_back(sum / static_cast<float>(channels_));
        }
    }
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(end - start), kept_.size());
    block.samples.assign(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(count));
    if (!block.samples.empty())
        block.sample_rate = sample_rate_;
    return block;
}

bool SharedSampleTap::move_to(qint64 frame)
{
    if (frame == next_frame_)
        return true;
    if (next_frame_ >= 0 && frame > next_frame_ && frame - next_frame_ <= MAX_READ_THROUGH_FRAMES) {
        skip_.resize(static_cast<std::size_t>(frame - next_frame_) * static_cast<std::size_t>(channels_));
        if (sf_readf_float(file_.get(), skip_.data(), frame - next_frame_) == frame - next_frame_)
            return true;
    }
    return sf_seek(file_.get(), frame, SEEK_SET) >= 0;
}

} // namespace vellora
