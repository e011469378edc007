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
    next_frame_ = 0;
    return true;
}

void SharedSampleTap::close()
{
    file_.reset();
    path_.clear();
    sample_rate_ = channels_ = 0;
    frame_count_ = next_frame_ = 0;
}

TapBlock SharedSampleTap::block_at(qint64 position_ms, int frames)
{
    TapBlock block;
    if (!file_ || frames <= 0 || position_ms < 0)
        return block;
    const qint64 start = position_ms * sample_rate_ / 1000;
    if (start >= frame_count_)
        return block;
    // Consecutive ticks often ask for the frames right after the last read; seeking only when they
    // do not keeps compressed formats cheap.
    if (start != next_frame_) {
        if (sf_seek(file_.get(), start, SEEK_SET) < 0) {
            next_frame_ = -1;
            return block;
        }
    }
    const auto wanted = static_cast<sf_count_t>(std::min<qint64>(frames, frame_count_ - start));
    interleaved_.resize(static_cast<std::size_t>(wanted) * static_cast<std::size_t>(channels_));
    const sf_count_t got = std::max<sf_count_t>(sf_readf_float(file_.get(), interleaved_.data(), wanted), 0);
    next_frame_ = start + got;
    block.samples.resize(static_cast<std::size_t>(got));
    for (sf_count_t f = 0; f < got; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < channels_; ++c)
            sum += interleaved_[static_cast<std::size_t>(f * channels_ + c)];
        block.samples[static_cast<std::size_t>(f)] = sum / static_cast<float>(channels_);
    }
    if (!block.samples.empty())
        block.sample_rate = sample_rate_;
    return block;
}

} // namespace vellora
