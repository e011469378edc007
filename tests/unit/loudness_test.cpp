// The loudness scan on signals whose loudness is known: sines at stated levels (a 1 kHz sine in
// both channels measures its own peak level in LUFS), silence, a file that cannot be decoded, an
// image with tracks at different levels, and a scan cancelled midway.
#include "audio/loudness.h"
#include "support/fixtures.h"
#include "support/tone_files.h"

#include <QTemporaryDir>

#include <cmath>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Status = LoudnessResult::Status;

double amplitude_of(double dbfs)
{
    return std::pow(10.0, dbfs / 20.0);
}

// Writes pieces of 1 kHz sine one after another: {seconds, level in dBFS}; a level of -inf is silence.
QString write_levels(const QString &path, std::initializer_list<std::pair<double, double>> pieces,
                     int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24, int rate = 48000)
{
    std::vector<float> all;
    for (const auto &[seconds, level] : pieces) {
        ToneFile tone;
        tone.rate = rate;
        tone.seconds = seconds;
        tone.amplitude = std::isinf(level) ? 0.0 : amplitude_of(level);
        const std::vector<float> samples = tone_samples(tone);
        all.insert(all.end(), samples.begin(), samples.end());
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << path.toStdString();
    if (file) {
        sf_writef_float(file, all.data(), sf_count_t(all.size() / 2));
        sf_close(file);
    }
    return path;
}

TEST(LoudnessTest, SinesMeasureTheirLevelAndGiveTheGainToTheReference)
{
    QTemporaryDir dir;
    struct Case
    {
        double level_dbfs;
        int format;
        const char *name;
    };
    const Case cases[] = {
        {-20.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "minus20.wav"},
        {-3.0, SF_FORMAT_WAV | SF_FORMAT_PCM_24, "minus3.wav"},
        {-20.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "minus20.flac"},
        {-3.0, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "minus3_float.wav"},
    };
    std::vector<LoudnessItem> items;
    for (const Case &c : cases)
        items.push_back(
            {write_levels(dir.filePath(QString::fromLatin1(c.name)), {{4.0, c.level_dbfs}}, c.format),
             0,
             -1,
             {}});
    const std::vector<LoudnessResult> results = scan_loudness(items);
    ASSERT_EQ(results.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const LoudnessResult &result = results[i];
        ASSERT_EQ(result.status, Status::Measured) << result.message.toStdString();
        EXPECT_NEAR(result.loudness_lufs, cases[i].level_dbfs, 0.05);
        EXPECT_NEAR(result.track_gain_db, -18.0 - cases[i].level_dbfs, 0.05);
        // The peak between the samples of a 1 kHz sine is its amplitude.
        EXPECT_NEAR(result.true_peak, amplitude_of(cases[i].level_dbfs),
                    0.01 * amplitude_of(cases[i].level_dbfs));
        // A steady tone has no loudness range.
        EXPECT_LT(result.range_lu, 0.5);
        EXPECT_FALSE(result.album_gain_db.has_value());
    }
}

TEST(LoudnessTest, RangesOfOneImageAreMeasuredApartAndTheAlbumTogether)
{
    QTemporaryDir dir;
    const QString image =
        write_levels(dir.filePath(u"image.flac"_s), {{3.0, -20.0}, {3.0, -10.0}, {2.0, -30.0}},
                     SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const QString single = write_levels(dir.filePath(u"single.wav"_s), {{3.0, -10.0}});
    const std::vector<LoudnessItem> items = {
        {image, 0, 3000, u"album"_s},
        {image, 3000, 6000, u"album"_s},
        {single, 0, -1, u"album"_s},
        {image, 6000, -1, u"other"_s},
    };
    LoudnessScanOptions two_threads;
    two_threads.threads = 2;
    const std::vector<LoudnessResult> results = scan_loudness(items, two_threads);
    const double expected[] = {-20.0, -10.0, -10.0, -30.0};
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(results[i].status, Status::Measured) << results[i].message.toStdString();
        EXPECT_NEAR(results[i].loudness_lufs, expected[i], 0.05);
    }
    // The album is the three loud pieces gated together: 3 s at -20 and 6 s at -10 LUFS.
    const double album = 10.0 * std::log10((3.0 * 0.01 + 6.0 * 0.1) / 9.0);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(results[i].album_loudness_lufs.has_value());
        EXPECT_NEAR(*results[i].album_loudness_lufs, album, 0.05);
        EXPECT_NEAR(*results[i].album_gain_db, -18.0 - album, 0.05);
        EXPECT_NEAR(*results[i].album_peak, amplitude_of(-10.0), 0.01 * amplitude_of(-10.0));
    }
    EXPECT_NEAR(*results[3].album_loudness_lufs, -30.0, 0.05);
}

TEST(LoudnessTest, SilenceAndUndecodableFilesGetAMessageAndNoNumbers)
{
    QTemporaryDir dir;
    const QString silent = write_levels(dir.filePath(u"silent.wav"_s), {{2.0, -INFINITY}});
    const QString broken = dir.filePath(u"broken.m4a"_s);
    write_bytes(broken, QByteArray(4096, 'x'));
    const QString missing = dir.filePath(u"missing.flac"_s);
    const QString loud = write_levels(dir.filePath(u"loud.wav"_s), {{2.0, -10.0}});
    const std::vector<LoudnessResult> results = scan_loudness({
        {silent, 0, -1, u"a"_s},
        {broken, 0, -1, u"a"_s},
        {missing, 0, -1, u"a"_s},
        {loud, 0, -1, u"a"_s},
    });
    EXPECT_EQ(results[0].status, Status::Silent);
    EXPECT_FALSE(results[0].message.isEmpty());
    for (std::size_t i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].status, Status::Failed);
        EXPECT_TRUE(results[i].message.contains(QFileInfo(results[i].item.path).fileName()))
            << results[i].message.toStdString();
        EXPECT_FALSE(results[i].album_gain_db.has_value());
    }
    // The silent track neither counts towards nor spoils the album; the failed ones get no album value.
    ASSERT_EQ(results[3].status, Status::Measured);
    ASSERT_TRUE(results[3].album_loudness_lufs.has_value());
    EXPECT_NEAR(*results[3].album_loudness_lufs, -10.0, 0.05);
    for (const LoudnessResult &result : results)
        for (const double value :
             {result.loudness_lufs, result.track_gain_db, result.true_peak, result.range_lu})
            EXPECT_TRUE(std::isfinite(value));
}

TEST(LoudnessTest, CancelStopsTheFileBeingReadAndKeepsWhatFinished)
{
    QTemporaryDir dir;
    const QString first = write_levels(dir.filePath(u"first.wav"_s), {{1.0, -12.0}});
    // Long enough that it is still being read when the cancel comes.
    const QString long_one =
        write_levels(dir.filePath(u"long.wav"_s), {{600.0, -12.0}}, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000);
    const QString never = write_levels(dir.filePath(u"never.wav"_s), {{1.0, -12.0}});
    std::vector<QString> names;
    const LoudnessScanOptions options{
        .threads = 1,
        .progress =
            [&](qsizetype done, qsizetype count, const QString &current) {
                EXPECT_EQ(count, 3);
                names.push_back(current);
                return done < 1;
            },
        .interval = std::chrono::milliseconds(20),
    };
    const std::vector<LoudnessResult> results =
        scan_loudness({{first, 0, -1, u"a"_s}, {long_one, 0, -1, u"a"_s}, {never, 0, -1, u"a"_s}}, options);
    EXPECT_EQ(results[0].status, Status::Measured);
    EXPECT_NEAR(results[0].loudness_lufs, -12.0, 0.05);
    EXPECT_EQ(results[1].status, Status::Cancelled);
    EXPECT_EQ(results[2].status, Status::Cancelled);
    // An album not fully measured gets no album value.
    EXPECT_FALSE(results[0].album_gain_db.has_value());
    EXPECT_NE(std::find(names.begin(), names.end(), u"long.wav"_s), names.end());
}

TEST(LoudnessTest, StoredTextsReadBack)
{
    struct Case
    {
        double gain;
        const char *text;
    };
    for (const Case &c : {Case{-6.0206, "-6.02 dB"}, Case{1.5, "1.50 dB"}, Case{-0.001, "0.00 dB"}}) {
        EXPECT_EQ(replaygain_gain_text(c.gain), QString::fromLatin1(c.text));
        EXPECT_NEAR(*parse_replaygain_number(QString::fromLatin1(c.text)), c.gain, 0.006);
    }
    EXPECT_EQ(replaygain_peak_text(0.98855349), u"0.988553"_s);
    EXPECT_EQ(parse_replaygain_number(u"+2.5 dB"_s), 2.5);
    for (const char *bad : {"", "dB", "inf dB", "nan", "loud"})
        EXPECT_FALSE(parse_replaygain_number(QString::fromLatin1(bad)).has_value()) << bad;
}

} // namespace
} // namespace vellora::test
