// The exclusive engine's gain, on its decoder's own path (the read into the ring that the stream
// callback packs from): with the gain off or at 0 dB the ring holds exactly what the file holds;
// with a gain every sample is scaled, dithered at the stream's resolution and clipped.
#include "audio/exclusive_stream_state.h"
#include "support/tone_files.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using exclusive_detail::StreamState;

struct Decoded
{
    std::vector<unsigned char> bytes; // frames x channels samples of the read type
    std::size_t sample_bytes = 2;
};

// The file's frames as the exclusive decoder leaves them in its ring, with `gain`.
Decoded decode_through_ring(const QString &path, ReadType read_type, SampleType stream_type, float gain)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    EXPECT_NE(file, nullptr);
    StreamState state;
    state.read_type = read_type;
    state.stream_type = stream_type;
    state.channels = info.channels;
    state.sample_bytes = read_type == ReadType::Int16 ? 2 : 4;
    state.ring_frames = info.frames;
    state.ring.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels) *
                      state.sample_bytes);
    state.decode_file.reset(file);
    state.decode_end = info.frames;
    state.gain.store(gain);
    exclusive_detail::prefill(state);
    EXPECT_EQ(state.written.load(), info.frames);
    state.decode_file.reset();
    return {std::move(state.ring), state.sample_bytes};
}

// The file's frames read straight with libsndfile.
Decoded decode_directly(const QString &path, ReadType read_type)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    const std::size_t samples = static_cast<std::size_t>(info.frames * info.channels);
    Decoded decoded{std::vector<unsigned char>(samples * (read_type == ReadType::Int16 ? 2 : 4)),
                    read_type == ReadType::Int16 ? 2u : 4u};
    if (read_type == ReadType::Int16)
        sf_readf_short(file, reinterpret_cast<short *>(decoded.bytes.data()), info.frames);
    else if (read_type == ReadType::Int32)
        sf_readf_int(file, reinterpret_cast<int *>(decoded.bytes.data()), info.frames);
    else
        sf_readf_float(file, reinterpret_cast<float *>(decoded.bytes.data()), info.frames);
    sf_close(file);
    return decoded;
}

std::vector<double> values(const Decoded &decoded, ReadType type)
{
    const std::size_t count = decoded.bytes.size() / decoded.sample_bytes;
    std::vector<double> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char *at = decoded.bytes.data() + i * decoded.sample_bytes;
        if (type == ReadType::Int16) {
            int16_t v;
            std::memcpy(&v, at, 2);
            out[i] = v;
        } else if (type == ReadType::Int32) {
            int32_t v;
            std::memcpy(&v, at, 4);
            out[i] = v;
        } else {
            float v;
            std::memcpy(&v, at, 4);
            out[i] = v;
        }
    }
    return out;
}

struct FormatCase
{
    const char *name;
    int format;
    ReadType read_type;
    SampleType stream_type;
    double step; // the stream's resolution in units of the read type (0: a float stream)
    // Variance of the error in step² units: rounding with triangular dither gives 1/4 (rounding
    // alone would give 1/12); floats are dithered here and rounded as they are packed, so 1/6.
    double error_variance;
};

const FormatCase FORMATS[] = {
    {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, ReadType::Int16, SampleType::Int16, 1.0, 0.25},
    {"pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, ReadType::Int32, SampleType::Int24, 256.0, 0.25},
    {"pcm24_as16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, ReadType::Int32, SampleType::Int16, 65536.0, 0.25},
    {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, ReadType::Float32, SampleType::Float32, 0.0, 0.0},
    {"float_as16.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, ReadType::Float32, SampleType::Int16, 0x1.0p-15,
     1.0 / 6.0},
};

TEST(ExclusiveGainTest, OffAndZeroDecibelsLeaveEverySampleAsTheFileHasIt)
{
    QTemporaryDir dir;
    for (const FormatCase &c : FORMATS) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(write_tone_file(path, {44100, 2, c.format, 997.0, 0.5, 0.9}));
        const Decoded file = decode_directly(path, c.read_type);
        for (const float gain : {1.0f, static_cast<float>(gain_factor(0.0))}) {
            const Decoded ring = decode_through_ring(path, c.read_type, c.stream_type, gain);
            ASSERT_EQ(ring.bytes.size(), file.bytes.size());
            EXPECT_EQ(std::memcmp(ring.bytes.data(), file.bytes.data(), file.bytes.size()), 0);
        }
    }
}

TEST(ExclusiveGainTest, AGainScalesWithDitherAtTheStreamResolution)
{
    QTemporaryDir dir;
    const double factor = gain_factor(-6.0);
    for (const FormatCase &c : FORMATS) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(write_tone_file(path, {44100, 2, c.format, 997.0, 1.0, 0.9}));
        const std::vector<double> file = values(decode_directly(path, c.read_type), c.read_type);
        const std::vector<double> ring = values(
            decode_through_ring(path, c.read_type, c.stream_type, static_cast<float>(factor)), c.read_type);
        ASSERT_EQ(ring.size(), file.size());
        double error_sum = 0.0, error_squares = 0.0, file_squares = 0.0, ring_squares = 0.0;
        for (std::size_t i = 0; i < file.size(); ++i) {
            const double error = ring[i] - file[i] * factor;
            error_sum += error;
            error_squares += error * error;
            file_squares += file[i] * file[i];
            ring_squares += ring[i] * ring[i];
            if (c.step >= 1.0) { // integers land on the stream's steps
                ASSERT_EQ(std::fmod(ring[i], c.step), 0.0) << i;
            }
        }
        const auto n = static_cast<double>(file.size());
        EXPECT_NEAR(10.0 * std::log10(ring_squares / file_squares), -6.0, 0.01);
        if (c.step == 0.0) {
            EXPECT_LT(std::sqrt(error_squares / n), 1e-7);
            continue;
        }
        EXPECT_NEAR(error_sum / n / c.step, 0.0, 0.02);
        EXPECT_NEAR(error_squares / n / (c.step * c.step), c.error_variance, 0.03);
    }
}

TEST(ExclusiveGainTest, APositiveGainClipsAtFullScale)
{
    DitherNoise noise;
    std::vector<int16_t> shorts = {30000, -30000, 100};
    apply_gain(shorts.data(), ReadType::Int16, shorts.size(), SampleType::Int16, 2.0f, noise);
    EXPECT_EQ(shorts[0], 32767);
    EXPECT_EQ(shorts[1], -32768);
    EXPECT_NEAR(shorts[2], 200, 1);
    std::vector<int32_t> ints = {2'000'000'000, -2'000'000'000};
    apply_gain(ints.data(), ReadType::Int32, ints.size(), SampleType::Int24, 2.0f, noise);
    EXPECT_EQ(ints[0], 0x7fffff00);
    EXPECT_EQ(ints[1], INT32_MIN);
}

} // namespace
} // namespace vellora::test
