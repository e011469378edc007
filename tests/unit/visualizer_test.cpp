// The seek-bar trace's values on signals whose answer is known, the exclusive block's mono form, and
// the shared-mode sample tap over real files.
#include "audio/shared_sample_tap.h"
#include "audio/visualizer.h"
#include "support/fixtures.h"
#include "support/tone_files.h"

#include <QDirIterator>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

std::vector<float> sine(double frequency, int rate, int n, double amplitude = 0.5, double offset = 0.0)
{
    std::vector<float> samples(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        samples[static_cast<std::size_t>(k)] =
            static_cast<float>(offset + amplitude * std::sin(2.0 * std::numbers::pi * frequency * k / rate));
    return samples;
}

double target_frequency(int index, int points, int rate)
{
    return 20.0 * std::pow(std::max(40.0, rate / 2.0) / 20.0, static_cast<double>(index) / (points - 1));
}

TEST(VisualizerTest, SineSpectrumPeaksAtItsFrequencyAndFallsToTheFloor)
{
    const int points = 200;
    const std::vector<double> values =
        visualizer_values(sine(1000.0, 48000, 4096), u"spectrum"_s, 48000, points);
    ASSERT_EQ(values.size(), 200u);
    const auto peak = static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
    EXPECT_NEAR(target_frequency(peak, points, 48000), 1000.0, 60.0);
    EXPECT_GT(values[static_cast<std::size_t>(peak)], 0.55);
    // An octave and more away the level is more than 60 dB down. (Below 100 Hz lies what the window
    // makes of the block's mean, which was taken before windowing.)
    for (int i = 0; i < points; ++i) {
        const double frequency = target_frequency(i, points, 48000);
        if ((frequency > 100.0 && frequency < 500.0) || frequency > 2000.0) {
            EXPECT_EQ(values[static_cast<std::size_t>(i)], 0.0) << frequency << " Hz";
        }
    }
}

// Blocks of any length give the same spectrum as a plain DFT of that length: lengths with small
// factors (the real and complex transforms) and with a large prime factor (the chirp transform).
TEST(VisualizerTest, SpectrumOfAnyBlockLengthMatchesAPlainDft)
{
    for (const int n : {4096, 4095, 4094, 1001, 383}) {
        SCOPED_TRACE(n);
        const int rate = 44100, points = 120;
        std::vector<float> block = sine(440.0, rate, n, 0.4);
        const std::vector<float> high = sine(5100.0, rate, n, 0.05);
        for (int k = 0; k < n; ++k)
            block[static_cast<std::size_t>(k)] += high[static_cast<std::size_t>(k)];

        // The expected values, by the definition: Hann window, |DFT| by summation, log-spaced
        // targets interpolated between bins, 60 dB below the peak, 0.2/0.6/0.2 smoothing.
        double mean = 0.0;
        for (float s : block)
            mean += s / static_cast<double>(n);
        std::vector<double> windowed(static_cast<std::size_t>(n));
        std::vector<std::complex<double>> twiddle(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / (n - 1));
            windowed[static_cast<std::size_t>(k)] = (block[static_cast<std::size_t>(k)] - mean) * window;
            twiddle[static_cast<std::size_t>(k)] = std::polar(1.0, -2.0 * std::numbers::pi * k / n);
        }
        std::vector<double> magnitudes(static_cast<std::size_t>(n / 2 + 1));
        for (int bin = 0; bin <= n / 2; ++bin) {
            std::complex<double> sum;
            for (int k = 0; k < n; ++k)
                sum += windowed[static_cast<std::size_t>(k)] *
                       twiddle[static_cast<std::size_t>((static_cast<long long>(bin) * k) % n)];
            magnitudes[static_cast<std::size_t>(bin)] = std::abs(sum);
        }
        std::vector<double> levels(points);
        for (int i = 0; i < points; ++i) {
            const double position = target_frequency(i, points, rate) * n / rate;
            const auto low = std::min(static_cast<std::size_t>(position), magnitudes.size() - 1);
            const auto high_bin = std::min(low + 1, magnitudes.size() - 1);
            const double magnitude =
                magnitudes[low] + (magnitudes[high_bin] - magnitudes[low]) * (position - low);
            levels[static_cast<std::size_t>(i)] = 20.0 * std::log10(magnitude + 1e-12);
        }
        const double top = *std::max_element(levels.begin(), levels.end());
        std::vector<double> expected(points);
        for (int i = 0; i < points; ++i) {
            auto at = [&](int j) {
                return j < 0 || j >= points
                           ? 0.0
                           : std::clamp((levels[static_cast<std::size_t>(j)] - top + 60.0) / 60.0, 0.0, 1.0);
            };
            expected[static_cast<std::size_t>(i)] = 0.2 * at(i - 1) + 0.6 * at(i) + 0.2 * at(i + 1);
        }

        const std::vector<double> values = visualizer_values(block, u"spectrum"_s, rate, points);
        ASSERT_EQ(values.size(), expected.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], expected[i], 2e-3) << "point " << i;
    }
}

TEST(VisualizerTest, SilenceShortBlocksAndTheOffMode)
{
    // Silence (also a constant offset, which DC removal takes away) draws a flat line.
    for (const std::vector<float> &quiet : {std::vector<float>(4096, 0.0f), std::vector<float>(512, 0.3f)}) {
        for (const QString &mode : {u"spectrum"_s, u"waveform"_s}) {
            const std::vector<double> values = visualizer_values(quiet, mode, 44100, 150);
            EXPECT_EQ(values, std::vector<double>(150, 0.0)) << mode.toStdString();
        }
    }
    // At least 16 points, whatever is asked.
    EXPECT_EQ(visualizer_values(std::vector<float>(64, 0.0f), u"waveform"_s, 44100, 3).size(), 16u);
    EXPECT_TRUE(visualizer_values(sine(440, 44100, 7), u"waveform"_s, 44100, 100).empty());
    EXPECT_TRUE(visualizer_values(sine(440, 44100, 4096), u"off"_s, 44100, 100).empty());
    // Not-a-number and infinite samples draw, they do not poison the block.
    std::vector<float> broken = sine(440, 44100, 1024);
    broken[10] = std::numeric_limits<float>::quiet_NaN();
    broken[20] = std::numeric_limits<float>::infinity();
    for (const QString &mode : {u"spectrum"_s, u"waveform"_s}) {
        for (const double value : visualizer_values(broken, mode, 44100, 100))
            EXPECT_TRUE(std::isfinite(value)) << mode.toStdString();
    }
}

TEST(VisualizerTest, RateZeroDrawsAFlatLineAtTheTop)
{
    const std::vector<double> values = visualizer_values(sine(0.01, 1, 256), u"spectrum"_s, 0, 96);
    ASSERT_EQ(values.size(), 96u);
    EXPECT_NEAR(values.front(), 0.8, 1e-12);
    EXPECT_NEAR(values.back(), 0.8, 1e-12);
    for (std::size_t i = 1; i + 1 < values.size(); ++i)
        EXPECT_NEAR(values[i], 1.0, 1e-12) << i;
}

TEST(VisualizerTest, WaveformGainFollowsThe95thPercentile)
{
    // With as many samples as points the resampling keeps every sample, so the gain shows directly.
    struct Case
    {
        float loud, quiet;
        double gain;
    } cases[] = {{0.44f, 0.2f, 2.0}, {0.05f, 0.01f, 4.0}, {0.95f, 0.5f, 0.88 / 0.95}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loud);
        std::vector<float> block;
        for (int i = 0; i < 50; ++i) {
            const float sign = i % 2 ? -1.0f : 1.0f;
            block.push_back(sign * (i < 45 ? c.loud : c.quiet)); // 90 of 100 samples are loud
            block.push_back(-sign * (i < 45 ? c.loud : c.quiet));
        }
        const std::vector<double> values = visualizer_values(block, u"waveform"_s, 44100, 100);
        ASSERT_EQ(values.size(), 100u);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], std::clamp(block[i] * c.gain, -1.0, 1.0), 1e-6) << i;
    }
    // Fewer points than samples: linear interpolation from the first sample to the last.
    std::vector<float> ramp(1001);
    for (std::size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = static_cast<float>(k) / 1000.0f - 0.5f;
    const std::vector<double> values = visualizer_values(ramp, u"waveform"_s, 44100, 21);
    ASSERT_EQ(values.size(), 21u);
    const double gain = 0.88 / 0.5; // the 95th percentile of |-0.5|, |-0.45|, ..., |0.5| is 0.5
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], std::clamp((static_cast<double>(i) / 20.0 - 0.5) * gain, -1.0, 1.0), 1e-5)
            << i;
}

TEST(VisualizerTest, PointCountFollowsTheSliderWidth)
{
    EXPECT_EQ(visualizer_point_count(200), 96);
    EXPECT_EQ(visualizer_point_count(600), 200);
    EXPECT_EQ(visualizer_point_count(1200), 320);
}

TEST(VisualizerTest, NativeBlocksBecomeMonoInMinusOneToOne)
{
    SampleBlock stereo16{2, 2, std::vector<int16_t>{32767, -32768, 16384, 16384}};
    EXPECT_EQ(native_samples_to_mono(stereo16), (std::vector<float>{-0.5f / 32768.0f, 0.5f}));
    SampleBlock mono32{2, 1, std::vector<int32_t>{std::numeric_limits<int32_t>::min(), 1 << 30}};
    EXPECT_EQ(native_samples_to_mono(mono32), (std::vector<float>{-1.0f, 0.5f}));
    SampleBlock stereo_float{1, 2, std::vector<float>{0.25f, -0.75f}};
    EXPECT_EQ(native_samples_to_mono(stereo_float), (std::vector<float>{-0.25f}));
    EXPECT_TRUE(native_samples_to_mono(SampleBlock{0, 1, std::vector<int16_t>{}}).empty());
}

TEST(SharedSampleTapTest, GivesTheBlockAtThePlayersPosition)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"stereo.wav"_s);
    ToneFile tone{22050, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 440.0, 0.5, 0.5};
    ASSERT_TRUE(write_tone_file(path, tone));

    SharedSampleTap tap;
    ASSERT_TRUE(tap.open(path));
    const TapBlock whole = tap.block_at(0, 8000);
    ASSERT_EQ(whole.samples.size(), 8000u);
    EXPECT_EQ(whole.sample_rate, 22050);
    // 100 ms in: the same samples, 2205 frames on; then again after a backwards jump.
    for (int round = 0; round < 2; ++round) {
        const TapBlock later = tap.block_at(100, 1000);
        ASSERT_EQ(later.samples.size(), 1000u);
        for (std::size_t i = 0; i < later.samples.size(); ++i)
            ASSERT_EQ(later.samples[i], whole.samples[2205 + i]) << round << ", " << i;
    }
    // A little further on, as the next tick asks (read through, not sought): the same samples.
    const TapBlock next = tap.block_at(200, 1000);
    ASSERT_EQ(next.samples.size(), 1000u);
    for (std::size_t i = 0; i < next.samples.size(); ++i)
        ASSERT_EQ(next.samples[i], whole.samples[4410 + i]) << i;
    // Ticks that overlap the last block, stand still, step back inside it or before it, or skip a
    // little ahead: each gives the file's samples at its position.
    for (const int ms : {210, 230, 230, 225, 260, 150, 300, 20, 90}) {
        const TapBlock tick = tap.block_at(ms, 1000);
        const std::size_t from = static_cast<std::size_t>(ms) * 22050 / 1000;
        ASSERT_EQ(tick.samples.size(), 1000u) << ms;
        for (std::size_t i = 0; i < tick.samples.size(); ++i)
            ASSERT_EQ(tick.samples[i], whole.samples[from + i]) << ms << ", " << i;
    }
    const std::vector<float> expected = tone_samples(tone);
    for (std::size_t i = 0; i < 200; ++i)
        EXPECT_NEAR(whole.samples[i], expected[2 * i], 1.0 / 32768.0) << i;
    // Only what is left at the end, nothing past it.
    EXPECT_EQ(tap.block_at(490, 4096).samples.size(), 11025u - 10804u);
    const TapBlock past = tap.block_at(600, 1024);
    EXPECT_TRUE(past.samples.empty());
    EXPECT_EQ(past.sample_rate, 0);

    // The channels are mixed: left and right in opposite phase cancel.
    const QString opposite = dir.filePath(u"opposite.wav"_s);
    tone.opposite_channels = true;
    ASSERT_TRUE(write_tone_file(opposite, tone));
    ASSERT_TRUE(tap.open(opposite));
    const TapBlock cancelled = tap.block_at(100, 1000);
    ASSERT_EQ(cancelled.samples.size(), 1000u);
    EXPECT_EQ(*std::max_element(cancelled.samples.begin(), cancelled.samples.end()), 0.0f);
    EXPECT_EQ(*std::min_element(cancelled.samples.begin(), cancelled.samples.end()), 0.0f);

    // What libsndfile cannot decode gives nothing, and leaves nothing open.
    EXPECT_FALSE(tap.open(fixture_path(u"media/plain.m4a"_s)));
    EXPECT_FALSE(tap.is_open());
    EXPECT_TRUE(tap.block_at(0, 1024).samples.empty());
}

int open_handles_on(const QString &path)
{
    int count = 0;
    for (QDirIterator it(u"/proc/self/fd"_s, QDir::System | QDir::Files); it.hasNext();)
        if (QFileInfo(it.next()).symLinkTarget() == path)
            ++count;
    return count;
}

TEST(SharedSampleTapTest, CloseLetsGoOfTheFile)
{
    if (!QFileInfo::exists(u"/proc/self/fd"_s))
        GTEST_SKIP() << "no /proc to list open files";
    FixtureCopies files;
    const QString path = QFileInfo(files.copy(u"media/pcm24.flac"_s)).canonicalFilePath();
    SharedSampleTap tap;
    ASSERT_TRUE(tap.open(path));
    EXPECT_FALSE(tap.block_at(50, 512).samples.empty());
    EXPECT_EQ(open_handles_on(path), 1);
    tap.close();
    EXPECT_EQ(open_handles_on(path), 0);
    EXPECT_TRUE(tap.block_at(50, 512).samples.empty());
}

} // namespace
} // namespace vellora::test
