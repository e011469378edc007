#pragma once
// The samples of what the shared-mode player is playing, for the seek-bar visualizer. The shared
// player does not hand out its decoded audio, so the tap reads the same file itself: the block of
// frames at the player's position, mixed to mono. Opened when the player gets its source and closed
// when the sources are released; after close() the tap holds no handle on the file, so that tag
// saving can rewrite it. Formats libsndfile cannot decode (AAC in MP4, WMA, ...) give no samples.

#include "audio/sound_file.h"

#include <QString>

#include <vector>

namespace vellora {

struct TapBlock
{
    std::vector<float> samples; // mono, -1..1
    int sample_rate = 0;        // 0 when there are no samples
};

class SharedSampleTap
{
public:
    SharedSampleTap() = default;
    ~SharedSampleTap();
    SharedSampleTap(const SharedSampleTap &) = delete;
    SharedSampleTap &operator=(const SharedSampleTap &) = delete;

    // Opens the file; false (and nothing open) when libsndfile cannot decode it.
    bool open(const QString &path);
    void close();
    bool is_open() const { return file_ != nullptr; }
    const QString &path() const { return path_; }
    int sample_rate() const { return sample_rate_; }

    // Up to `frames` frames from `position_ms` on, as mono samples; empty past the end, when
    // nothing is open, or when the file cannot be read there.
    TapBlock block_at(qint64 position_ms, int frames);

private:
    // Frames between two reads that are decoded and dropped rather than sought over (a second at
    // 48 kHz).
    static constexpr qint64 MAX_READ_THROUGH_FRAMES = 48000;

    // Brings the file's read position to `frame`: read through a short way ahead, sought otherwise.
    bool move_to(qint64 frame);

    SoundFile file_;
    QString path_;
    int sample_rate_ = 0;
    int channels_ = 0;
    qint64 frame_count_ = 0;
    qint64 next_frame_ = 0; // where the file's read position stands
    // The mono frames decoded from kept_start_ up to next_frame_ (the last block's, from its start).
    std::vector<float> kept_;
    qint64 kept_start_ = 0;
    std::vector<float> interleaved_;
    std::vector<float> skip_; // frames read through and dropped
};

} // namespace vellora
