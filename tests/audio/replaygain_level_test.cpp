// A ReplayGain gain heard at the sound server: a 1 kHz tone played with -6 dB in either engine is
// recorded 6 dB lower than with the gain off.
#include "audio/exclusive_player.h"
#include "audio/handover_playback.h"
#include "audio/media_backend.h"
#include "audio/output_devices.h"
#include "audio/sample_gain.h"
#include "audio/shared_playback.h"
#include "support/pulse_server.h"
#include "support/tone_files.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
// RATE comes from the recorder, so the window sizes in heard_level are counted in the recording's
// own frames. For example, RATE / 20 frames is 50 ms.
constexpr int RATE = MonitorRecorder::RATE;

// Each test gets a private sound server and a temporary folder holding the tone file. SetUp must
// pass before any player or recorder in a test body is made.
class ReplayGainLevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.available()) << server.reason().toStdString();
        // This runs once per test, before the test body creates any player or monitor recorder.
        server.use_in_this_process();
        tone = dir.filePath(u"tone.wav"_s);
        // The tone is 1000 Hz, stereo and 16-bit, lasting 1.5 s. Its final 0.5 matches the level
        // the tests expect with the gain off: 20·log10(0.5) ≈ −6.02 dBFS.
        ASSERT_TRUE(write_tone_file(tone, {RATE, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000.0, 1.5, 0.5}));
    }

    // The tone's level as heard, in dB relative to full scale: the median over 50 ms windows of
    // the tone, so that a moment the busy machine lets the stream run dry does not count.
    static double heard_level(const std::vector<float> &heard)
    {
        // Windows are counted from where first_sound finds the signal above 0.005, so any silence
        // before the stream starts is ignored.
        const std::size_t start = first_sound(heard, 0.005f);
        std::vector<double> levels;
        // Each window is 50 ms. The first window after the onset is skipped, and every window must
        // end by 1.3 s after the onset and inside the recording. With the full 1.5 s tone heard,
        // windows start at 50, 100, … 1250 ms, which makes 25 windows.
        for (std::size_t at = start + RATE / 20;
             at + RATE / 20 <= start + RATE * 13 / 10 && at + RATE / 20 <= heard.size(); at += RATE / 20)
            levels.push_back(tone_amplitude(heard, RATE, 1000.0, at, at + RATE / 20));
        // Up to five of the 25 windows may be lost to a short recording before this check fails.
        EXPECT_GE(levels.size(), 20u);
        // With no windows at all, −100 dB is returned, so the caller's comparisons fail instead of
        // indexing an empty vector.
        if (levels.empty())
            return -100.0;
        // nth_element places the median at index size/2 without a full sort. With 25 levels that
        // is index 12; with an even count it is the upper middle value.
        std::nth_element(levels.begin(), levels.begin() + std::ptrdiff_t(levels.size() / 2), levels.end());
        // The amplitude is converted to dBFS. For example, 0.5 gives 20·log10(0.5) ≈ −6.02.
        return 20.0 * std::log10(levels[levels.size() / 2]);
    }

    PulseServer server;
    QTemporaryDir dir;
    QString tone;
};

TEST_F(ReplayGainLevelTest, ExclusiveOutputIsLoweredByTheGain)
{
    std::optional<int> pulse;
    for (const ExclusiveOutputDevice &device : wasapi_output_devices())
        if (device.name == u"pulse")
            pulse = device.index;
    ASSERT_TRUE(pulse) << "ALSA's pulse device is not listed";
    ExclusivePlayer player;
    player.set_device(pulse);
    // Each call uses a fresh recorder, so one measurement holds exactly one playback of the tone.
    const auto level_with = [&](double gain_db) {
        MonitorRecorder recorder(server);
        EXPECT_TRUE(recorder.start());
        // The spy exists before play(), so the mediaEnded signal at the end of the tone cannot be
        // missed.
        QSignalSpy ended(&player, &ExclusivePlayer::mediaEnded);
        player.set_source(tone);
        // The gain is set before play(), so the whole tone is played with it.
        player.set_gain(static_cast<float>(gain_factor(gain_db)));
        player.play();
        EXPECT_TRUE(ended.wait(8000));
        // This waits 200 ms more after the end, so the tail of the stream reaches the monitor
        // before the recording stops.
        QTest::qWait(200);
        return heard_level(recorder.stop());
    };
    const double off = level_with(0.0);
    const double lowered = level_with(-6.0);
    RecordProperty("heard_change_db", QString::number(lowered - off, 'f', 3).toStdString());
    // At 0 dB the heard level must match the file's own level within 0.2 dB.
    EXPECT_NEAR(off, 20.0 * std::log10(0.5), 0.2);
    // Comparing the two runs cancels any fixed loss along the path. Only the −6 dB step is
    // checked.
    EXPECT_NEAR(lowered - off, -6.0, 0.2);
}

// Both shared engines: the platform's own and Qt's players handing over.
TEST_F(ReplayGainLevelTest, SharedOutputIsLoweredByTheGain)
{
    prepare_media_backend();
    // The engines are stored as factories, so each one is built inside its own iteration and
    // destroyed at that iteration's end by the unique_ptr.
    const std::vector<std::pair<const char *, std::function<SharedPlayback *()>>> engines = {
        {"platform", [] { return make_shared_playback(nullptr); }},
        {"handover", [] { return new HandoverPlayback; }},
    };
    for (const auto &[name, make] : engines) {
        SCOPED_TRACE(name);
        const std::unique_ptr<SharedPlayback> shared(make());
        // Volume is held at 1.0, so only the gain changes between the two runs.
        shared->set_volume(1.0f);
        const auto level_with = [&](double gain_db) {
            MonitorRecorder recorder(server);
            EXPECT_TRUE(recorder.start());
            shared->set_gain(static_cast<float>(gain_factor(gain_db)));
            shared->play_from(SharedPlayback::file_url(tone), 0);
            // This polls the player's media status for up to 8 s until it reports EndOfMedia.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return shared->player()->media_status() == QMediaPlayer::EndOfMedia; }, 8000));
            QTest::qWait(200);
            // The current media is released after the tail wait, so the next run starts again from
            // play_from.
            shared->release_current();
            return heard_level(recorder.stop());
        };
        const double off = level_with(0.0);
        const double lowered = level_with(-6.0);
        RecordProperty(std::string("heard_change_db_") + name,
                       QString::number(lowered - off, 'f', 3).toStdString());
        // The absolute level is allowed 0.3 dB here, against 0.2 dB for the exclusive engine. The
        // change itself is still held to 0.2 dB.
        EXPECT_NEAR(off, 20.0 * std::log10(0.5), 0.3);
        EXPECT_NEAR(lowered - off, -6.0, 0.2);
    }
}

} // namespace
} // namespace vellora::test
