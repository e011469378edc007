#pragma once
// Audio files written by the tests themselves (libsndfile): tones of a chosen rate, channel count,
// sample format and length, so that what a test plays and what it hears can be compared.

#include <QString>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vellora::test {

struct ToneFile
{
    int rate = 44100;
    int channels = 2;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    double frequency = 1000.0;
    double seconds = 0.5;
    double amplitude = 0.5;
    bool opposite_channels = false; // every second channel in opposite phase
};

// The tone's samples as floats, interleaved.
inline std::vector<float> tone_samples(const ToneFile &tone)
{
    const auto frames = static_cast<std::size_t>(std::lround(tone.seconds * tone.rate));
    std::vector<float> samples(frames * static_cast<std::size_t>(tone.channels));
    for (std::size_t f = 0; f < frames; ++f) {
        const auto value =
            static_cast<float>(tone.amplitude * std::sin(2.0 * std::numbers::pi * tone.frequency *
                                                         static_cast<double>(f) / tone.rate));
        for (int c = 0; c < tone.channels; ++c)
            samples[f * static_cast<std::size_t>(tone.channels) + static_cast<std::size_t>(c)] =
                tone.opposite_channels && c % 2 ? -value : value;
    }
    return samples;
}

// Writes the tone to `path`; false when libsndfile refuses.
inline bool write_tone_file(const QString &path, const ToneFile &tone)
{
    SF_INFO info{};
    info.samplerate = tone.rate;
    info.channels = tone.channels;
    info.format = tone.format;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const std::vector<float> samples = tone_samples(tone);
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / tone.channels;
    // In pieces: libvorbis's encoder takes each write on its stack.
    bool written = true;
    for (sf_count_t at = 0; at < frames && written; at += 4096) {
        const sf_count_t count = std::min<sf_count_t>(4096, frames - at);
        written = sf_writef_float(file, samples.data() + at * tone.channels, count) == count;
    }
    return sf_close(file) == 0 && written;
}

} // namespace vellora::test
