// The sound test bench itself: what a client plays into the private daemon's null sink is found in
// the monitor recording, and silence is silence.
#include "support/pulse_server.h"

#include <QProcess>
#include <QThread>

#include <cmath>
#include <numbers>

namespace vellora::test {
namespace {

// Builds raw interleaved 16-bit stereo PCM at MonitorRecorder::RATE, four bytes per frame with the
// same sample on both channels; half a second gives RATE/2 frames, and amplitude 0.5 peaks at
// lround(16383.5) = 16384.
QByteArray stereo_tone(double frequency, double seconds, double amplitude)
{
    const int frames = static_cast<int>(seconds * MonitorRecorder::RATE);
    QByteArray bytes(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const auto value = static_cast<int16_t>(std::lround(
            amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * frequency * i / MonitorRecorder::RATE)));
        for (int c = 0; c < 2; ++c) {
            // Low byte first, so the bytes match the little-endian --format=s16le given to pacat.
            bytes[4 * i + 2 * c] = static_cast<char>(value & 0xff);
            bytes[4 * i + 2 * c + 1] = static_cast<char>((value >> 8) & 0xff);
        }
    }
    return bytes;
}

TEST(PulseServerTest, MonitorHearsWhatIsPlayedAndNothingElse)
{
    PulseServer server;
    ASSERT_TRUE(server.available()) << server.reason().toStdString();
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());

    QProcess player;
    // pacat reads raw samples from its standard input and plays them on the private server's null
    // sink chosen with -d.
    player.start(QStringLiteral("pacat"),
                 {QStringLiteral("--server=") + server.server(), QStringLiteral("-d"), server.sink(),
                  QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                  QStringLiteral("--channels=2"), QStringLiteral("--raw")});
    ASSERT_TRUE(player.waitForStarted(5000));
    player.write(stereo_tone(1000.0, 0.5, 0.5));
    // Closing standard input lets pacat drain and exit; without it waitForFinished would run out
    // its ten seconds.
    player.closeWriteChannel();
    ASSERT_TRUE(player.waitForFinished(10000));
    QThread::msleep(400); // what the client played reaches the monitor a little later
    const std::vector<float> heard = recorder.stop();

    const std::size_t start = first_sound(heard);
    // A quarter second must follow the first sound; the tone lasts half a second.
    ASSERT_LT(start + MonitorRecorder::RATE / 4, heard.size()) << "no sound reached the monitor";
    const std::size_t end = start + MonitorRecorder::RATE / 4;
    // What was played at 0.5 must measure about 0.5 at 1000 Hz and almost nothing at 1500 Hz.
    EXPECT_NEAR(tone_amplitude(heard, MonitorRecorder::RATE, 1000.0, start, end), 0.5, 0.05);
    EXPECT_LT(tone_amplitude(heard, MonitorRecorder::RATE, 1500.0, start, end), 0.01);
    EXPECT_TRUE(silent_gaps(heard).empty());

    // After the client is gone the sink is silent.
    MonitorRecorder after(server);
    // A fresh recorder, started only after pacat has exited, so none of the tone can reach it.
    ASSERT_TRUE(after.start());
    QThread::msleep(300);
    const std::vector<float> quiet = after.stop();
    ASSERT_FALSE(quiet.empty());
    EXPECT_LT(rms(quiet), 1e-4);
}

TEST(PulseServerTest, GapsAreFoundBetweenSoundsOnly)
{
    std::vector<float> samples(100, 0.0f);
    for (std::size_t i = 10; i < 30; ++i)
        samples[i] = 0.5f;
    for (std::size_t i = 50; i < 60; ++i)
        samples[i] = -0.5f;
    // Sound lies at [10, 30) and [50, 60); only the silence between them counts as a gap, not the
    // leading ten samples or the trailing forty.
    const std::vector<Span> gaps = silent_gaps(samples, 0.01f, 8);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].begin, 30u);
    EXPECT_EQ(gaps[0].end, 50u);
    EXPECT_EQ(first_sound(samples), 10u);
}

} // namespace
} // namespace vellora::test
