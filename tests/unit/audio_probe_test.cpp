// The exclusive engine's view of files before it plays them: the probe of real files of each sample
// format, the candidate stream formats, and the packing of samples into the stream's bytes.
#include "audio/audio_probe.h"
#include "audio/exclusive_host.h"
#include "core/i18n.h"
#include "support/fixtures.h"
#include "support/thrown.h"

#include <limits>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

// One row per fixture: the container and subtype the probe reports, the sample type used for
// reading, the type preferred for the output stream, and the line shown to the user.
struct ProbeCase
{
    const char *file;
    const char *format;
    const char *subtype;
    const char *read_dtype;
    const char *stream_dtype;
    const char *format_text;
};

TEST(AudioProbeTest, ReadsRateChannelsAndSampleTypesOfEachFormat)
{
    // 24-bit PCM is read into int32 but streamed as int24, while lossy formats are both read and
    // streamed as float32.
    const ProbeCase cases[] = {
        {"media/plain.wav", "WAV", "PCM_16", "int16", "int16", "22.05 kHz / 16 bit / 1 ch"},
        {"media/pcm24.wav", "WAVEX", "PCM_24", "int32", "int24", "22.05 kHz / 24 bit / 1 ch"},
        {"media/pcm32.wav", "WAVEX", "PCM_32", "int32", "int32", "22.05 kHz / 32 bit / 1 ch"},
        {"media/float.wav", "WAVEX", "FLOAT", "float32", "float32", "22.05 kHz / 32 bit float / 1 ch"},
        {"media/pcm24.flac", "FLAC", "PCM_24", "int32", "int24", "22.05 kHz / 24 bit / 1 ch"},
        {"media/plain.aiff", "AIFF", "PCM_16", "int16", "int16", "22.05 kHz / 16 bit / 1 ch"},
        {"media/plain.ogg", "OGG", "VORBIS", "float32", "float32", "22.05 kHz / 32 bit float / 1 ch"},
        {"media/plain.mp3", "MPEG", "MPEG_LAYER_III", "float32", "float32",
         "22.05 kHz / 32 bit float / 1 ch"},
    };
    for (const ProbeCase &c : cases) {
        SCOPED_TRACE(c.file);
        const AudioProbe probe = probe_audio(fixture_path(QString::fromLatin1(c.file)));
        // The probe must return an absolute path for each fixture.
        EXPECT_TRUE(QFileInfo(probe.path).isAbsolute());
        EXPECT_EQ(probe.sample_rate, 22050);
        EXPECT_EQ(probe.channels, 1);
        EXPECT_EQ(probe.format, QString::fromLatin1(c.format));
        EXPECT_EQ(probe.subtype, QString::fromLatin1(c.subtype));
        EXPECT_EQ(probe.read_dtype, QString::fromLatin1(c.read_dtype));
        EXPECT_EQ(probe.stream_dtype, QString::fromLatin1(c.stream_dtype));
        EXPECT_EQ(probe.format_text(), QString::fromLatin1(c.format_text));
        // A quarter of a second; an MP3 also counts its encoder's padding.
        EXPECT_GE(probe.duration_ms(), 249);
        // The upper bound of 320 ms leaves room for the extra frames an MP3 encoder adds.
        EXPECT_LE(probe.duration_ms(), 320);
    }
    // PCM files know their exact length.
    const AudioProbe wav = probe_audio(fixture_path(u"media/pcm24.wav"_s));
    // At 22050 Hz, 5513 frames last 250.02 ms, which duration_ms reports as 250.
    EXPECT_EQ(wav.frames, 5513);
    EXPECT_EQ(wav.duration_ms(), 250);
}

TEST(AudioProbeTest, FilesTheEngineCannotDecodeGiveItsMessage)
{
    FixtureCopies files;
    const QString text = files.path(u"notes.wav"_s);
    write_bytes(text, "not audio at all");
    // The expected message names the exclusive audio API reported by exclusive_host::api_name, so
    // the test does not depend on which host it was built for.
    const QString host = QString::fromLatin1(exclusive_host::api_name());
    // An M4A file, a WMA file, a text file named .wav and a path that does not exist must all
    // raise the same ExclusivePlaybackError.
    for (const QString &path : {fixture_path(u"media/plain.m4a"_s), fixture_path(u"media/plain.wma"_s), text,
                                files.path(u"missing.flac"_s)}) {
        SCOPED_TRACE(path.toStdString());
        // The same failure is checked in English and Japanese, so the message must be translated
        // when it is thrown, not when it is defined.
        set_language(u"en"_s);
        EXPECT_EQ(thrown_message<ExclusivePlaybackError>([&] { probe_audio(path); }),
                  u"This format cannot be decoded by the "_s + host + u" exclusive engine."_s);
        set_language(u"ja"_s);
        EXPECT_EQ(thrown_message<ExclusivePlaybackError>([&] { probe_audio(path); }),
                  u"この形式は"_s + host + u"排他エンジンでデコードできません。"_s);
    }
    // English is restored so that later tests see English messages.
    set_language(u"en"_s);
}

TEST(AudioProbeTest, CandidatesAndRateFigures)
{
    // The source's own type comes first, then the fallbacks in the order tried: int16 falls back
    // up to int24, and int8 has no fallback.
    EXPECT_EQ(stream_dtype_candidates(u"float32"_s), QStringList({u"float32"_s, u"int24"_s, u"int16"_s}));
    EXPECT_EQ(stream_dtype_candidates(u"int32"_s), QStringList({u"int32"_s, u"int24"_s, u"int16"_s}));
    EXPECT_EQ(stream_dtype_candidates(u"int24"_s), QStringList({u"int24"_s, u"int16"_s}));
    EXPECT_EQ(stream_dtype_candidates(u"int16"_s), QStringList({u"int16"_s, u"int24"_s}));
    EXPECT_EQ(stream_dtype_candidates(u"int8"_s), QStringList({u"int8"_s}));
    EXPECT_EQ(read_type_for_subtype(u"pcm_24"_s), ReadType::Int32); // the subtype's case does not matter
    // khz_figure drops trailing zeros: 48000 gives "48", 44100 gives "44.1", and 11025 keeps all
    // three decimals as "11.025".
    for (const auto &[rate, text] : std::initializer_list<std::pair<int, const char *>>{
             {44100, "44.1"}, {48000, "48"}, {352800, "352.8"}, {11025, "11.025"}, {0, "0"}})
        EXPECT_EQ(khz_figure(rate), QString::fromLatin1(text)) << rate;
}

template <typename Sample> SampleBlock block_of(std::vector<Sample> samples, int channels = 1)
{
    SampleBlock block;
    block.channels = channels;
    // Frames are the sample count divided by channels: the four samples of the stereo case make 2
    // frames.
    block.frames = static_cast<int>(samples.size()) / channels;
    block.samples = std::move(samples);
    return block;
}

struct PackCase
{
    const char *name;
    SampleBlock block;
    const char *stream_type;
    QByteArray expected_hex;
};

// Every pair of read and stream type, with the values at the edges of each range.
TEST(PackNativeAudioTest, EveryReadAndStreamTypePair)
{
    constexpr int32_t MIN32 = std::numeric_limits<int32_t>::min();
    constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
    // Expected bytes are little-endian hex, one group per sample. For example, int16 value 1 as
    // int24 is 1 × 256 = 0x000100, written 00 01 00, and float -1.0 is 0xbf800000, written 00 00
    // 80 bf.
    const PackCase cases[] = {
        {"int16 as int16, interleaved stereo", block_of<int16_t>({1, -2, 32767, -32768}, 2), "int16",
         "0100 feff ff7f 0080"},
        {"int16 as int24: x 256", block_of<int16_t>({1, -1, 32767, -32768}), "int24",
         "000100 00ffff 00ff7f 000080"},
        {"int16 as int32", block_of<int16_t>({1, -32768}), "int32", "00000100 00000080"},
        {"int16 as float32", block_of<int16_t>({16384, -32768}), "float32", "0000003f 000080bf"},
        {"int32 as int32", block_of<int32_t>({0x12345678, -1}), "int32", "78563412 ffffffff"},
        // A 24-bit source gives back its own values; the low byte is dropped.
        {"int32 as int24: shift by 8",
         block_of<int32_t>({0x7fffff00, -256, 0x00012300, static_cast<int32_t>(0x800000ff)}), "int24",
         "ffff7f ffffff 230100 000080"},
        {"int32 as int16: the top 16 bits", block_of<int32_t>({0x12345678, -1, MIN32}), "int16",
         "3412 ffff 0080"},
        {"int32 as float32", block_of<int32_t>({0x40000000, MIN32}), "float32", "0000003f 000080bf"},
        {"float32 as float32", block_of<float>({0.5f, -1.0f, 2.0f}), "float32", "0000003f 000080bf 00000040"},
        // 1.0 becomes S - 1, -1.0 becomes -S, beyond the range is clipped, NaN is silence.
        {"float32 as int24", block_of<float>({1.0f, -1.0f, 0.5f, 2.0f, -3.0f, NAN_F}), "int24",
         "ffff7f 000080 000040 ffff7f 000080 000000"},
        // Ties round to even: 0.5 / 32768 gives 0, 1.5 / 32768 gives 2.
        {"float32 as int16",
         block_of<float>({1.0f, -1.0f, 0.5f, 0.5f / 32768.0f, 1.5f / 32768.0f, -2.5f / 32768.0f}), "int16",
         "ff7f 0080 0040 0000 0200 feff"},
        {"float32 as int32", block_of<float>({1.0f, -1.0f, 0.25f}), "int32", "ffffff7f 00000080 00000020"},
    };
    for (const PackCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides go through toHex(' '), so the spaces in the expected text do not matter and a
        // mismatch prints readable bytes.
        EXPECT_EQ(pack_native_audio(c.block, QString::fromLatin1(c.stream_type)).toHex(' '),
                  QByteArray::fromHex(c.expected_hex).toHex(' '));
    }
    // int8 is not a stream type that packing supports, so it must throw invalid_argument.
    EXPECT_THROW(pack_native_audio(block_of<int16_t>({1}), u"int8"_s), std::invalid_argument);
}

} // namespace
} // namespace vellora::test
