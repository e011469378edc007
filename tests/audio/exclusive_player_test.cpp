// The exclusive player over a real PortAudio stream: ALSA's "pulse" device into the private
// daemon's null sink, whose monitor tells what was heard.
#include "allocation_hook.h"
#include "audio/exclusive_player.h"
#include "audio/output_devices.h"
#include "core/i18n.h"
#include "support/pulse_server.h"
#include "support/thrown.h"
#include "support/tone_files.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <portaudio.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <functional>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
constexpr int RATE = MonitorRecorder::RATE;

class CallbackCounter : public StreamCallbackObserver
{
public:
    void callback_done(std::chrono::nanoseconds, unsigned long) noexcept override { calls.fetch_add(1); }
    std::atomic<int> calls{0};
};

// The fewest frames any callback was asked for.
class FrameRange : public StreamCallbackObserver
{
public:
    void callback_done(std::chrono::nanoseconds, unsigned long frames) noexcept override
    {
        long now = smallest.load();
        while (long(frames) < now && !smallest.compare_exchange_weak(now, long(frames))) {
        }
    }
    std::atomic<long> smallest{LONG_MAX};
};

// Overwrites a tenth of the file's bytes in its middle, as a damaged copy would have them.
void damage_middle(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    ASSERT_TRUE(file.seek(size / 2));
    QByteArray junk(int(size / 10), '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7) & 0xff);
    ASSERT_EQ(file.write(junk), junk.size());
}

// The loudest a tone gets in any tenth of a second of a recording.
double peak_tone(const std::vector<float> &heard, double frequency)
{
    double peak = 0.0;
    for (std::size_t at = 0; at + RATE / 10 <= heard.size(); at += RATE / 20)
        peak = std::max(peak, tone_amplitude(heard, RATE, frequency, at, at + RATE / 10));
    return peak;
}

class ExclusivePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.available()) << server.reason().toStdString();
        server.use_in_this_process();
        set_language(u"en"_s);
        for (const ExclusiveOutputDevice &device : wasapi_output_devices())
            if (device.name == u"pulse")
                pulse = device.index;
        ASSERT_TRUE(pulse) << "ALSA's pulse device is not listed";
        player.set_device(pulse);
        connect_log();
    }

    void connect_log()
    {
        QObject::connect(&player, &ExclusivePlayer::durationChanged,
                         [this](qint64 ms) { log.push_back(u"duration %1"_s.arg(ms)); });
        QObject::connect(&player, &ExclusivePlayer::positionChanged,
                         [this](qint64 ms) { log.push_back(u"position %1"_s.arg(ms)); });
        QObject::connect(&player, &ExclusivePlayer::stateChanged, [this](PlayerState state) {
            log.push_back(u"state "_s + player_state_name(state));
        });
        QObject::connect(&player, &ExclusivePlayer::mediaEnded, [this] { log.push_back(u"ended"_s); });
        QObject::connect(&player, &ExclusivePlayer::gaplessTransition, [this](const QString &path) {
            log.push_back(u"gapless "_s + QFileInfo(path).fileName());
        });
        QObject::connect(&player, &ExclusivePlayer::errorOccurred,
                         [this](const QString &message) { log.push_back(u"error "_s + message); });
    }

    QString tone_file(const QString &name, const ToneFile &tone)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(write_tone_file(path, tone)) << name.toStdString();
        return path;
    }

    // The log without the periodic position reports, which come at their own pace.
    QStringList events() const
    {
        QStringList kept;
        for (const QString &entry : log)
            if (!entry.startsWith(u"position "_s) || entry == u"position 0"_s)
                kept << entry;
        return kept;
    }

    int count(const QString &entry) const
    {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }

    bool wait_for_entry(const QString &entry, int ms = 8000)
    {
        return QTest::qWaitFor([&] { return count(entry) > 0; }, ms);
    }

    // Heard length in seconds between the first and the last sound of a recording.
    static double heard_seconds(const std::vector<float> &heard)
    {
        const std::size_t first = first_sound(heard);
        std::size_t last = heard.size();
        while (last > first && std::abs(heard[last - 1]) <= 0.01f)
            --last;
        return static_cast<double>(last - first) / RATE;
    }

    // ALSA's pulse plug-in loses the first 10 to 35 ms of a stream and the last 25 to 30 ms of a
    // drained one (a plain PortAudio program loses the same), so a stream is heard up to 70 ms
    // shorter than it played.
    static void expect_heard_length(const std::vector<float> &heard, double seconds)
    {
        const double length = heard_seconds(heard);
        EXPECT_GE(length, seconds - 0.07);
        EXPECT_LE(length, seconds + 0.005);
    }

    PulseServer server;
    QTemporaryDir dir;
    CallbackCounter counter; // outlives the player, which may still call it
    ExclusivePlayer player;
    std::optional<int> pulse;
    QStringList log;
};

TEST_F(ExclusivePlayerTest, PlaysAFileToItsEndAndReportsInOrder)
{
    const QString path =
        tone_file(u"tone.wav"_s, {RATE, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000.0, 0.8, 0.5});
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());

    const AudioProbe probe = player.set_source(path);
    EXPECT_EQ(probe.duration_ms(), 800);
    EXPECT_EQ(player.output_format_text(), u"44.1 kHz / 16 bit / 2 ch"_s);
    EXPECT_EQ(player.conversion_note(), QString()); // nothing negotiated yet
    player.play();
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_EQ(player.active_stream_dtype(), u"int16"_s);
    EXPECT_EQ(player.conversion_note(), u"Native"_s);
    ASSERT_TRUE(wait_for_entry(u"ended"_s));
    QTest::qWait(300);
    const std::vector<float> heard = recorder.stop();

    EXPECT_EQ(events(), QStringList({u"position 0"_s, u"duration 800"_s, u"position 0"_s, u"state playing"_s,
                                     u"state stopped"_s, u"ended"_s}));
    EXPECT_EQ(log.mid(log.size() - 3), QStringList({u"state stopped"_s, u"position 800"_s, u"ended"_s}));
    EXPECT_EQ(count(u"ended"_s), 1);
    // The periodic reports climb while playing.
    qint64 last = -1;
    for (const QString &entry : log)
        if (entry.startsWith(u"position "_s)) {
            const qint64 ms = entry.mid(9).toLongLong();
            if (ms != 0) {
                EXPECT_GE(ms, last);
            }
            last = ms;
        }
    EXPECT_EQ(player.state(), PlayerState::Stopped);
    EXPECT_EQ(player.position(), 800);

    const std::size_t start = first_sound(heard);
    ASSERT_LT(start + RATE / 2, heard.size()) << "the tone did not reach the monitor";
    EXPECT_NEAR(tone_amplitude(heard, RATE, 1000.0, start, start + RATE / 2), 0.5, 0.03);
    expect_heard_length(heard, 0.8);
    EXPECT_TRUE(silent_gaps(heard).empty());
}

struct NegotiationCase
{
    const char *name;
    int format;
    std::vector<SampleType> refused;
    QStringList asked;
    const char *active;
    const char *note;
};

// Answers no real device gives, through the seam in front of the format-support query; the
// format that is accepted then really plays.
TEST_F(ExclusivePlayerTest, NegotiatesTheFirstFormatTheDeviceAccepts)
{
    const NegotiationCase cases[] = {
        {"16-bit file, device refuses int16",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         {SampleType::Int16},
         {u"int16"_s, u"int24"_s},
         "int24",
         "Converted 16bit→24bit"},
        {"24-bit file, device refuses int24",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         {SampleType::Int24},
         {u"int24"_s, u"int16"_s},
         "int16",
         "Converted 24bit→16bit"},
        {"float file, device takes float32",
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         {},
         {u"float32"_s},
         "float32",
         "Decoded output"},
        {"FLAC 24-bit file", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, {}, {u"int24"_s}, "int24", "Native"},
        {"Ogg file, device refuses float32 and int24",
         SF_FORMAT_OGG | SF_FORMAT_VORBIS,
         {SampleType::Float32, SampleType::Int24},
         {u"float32"_s, u"int24"_s, u"int16"_s},
         "int16",
         "Converted float32→16bit"},
    };
    int file = 0;
    for (const NegotiationCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        player.set_format_support_query([&](const FormatQuery &query) {
            asked << sample_type_name(query.type);
            EXPECT_EQ(query.device, *pulse);
            EXPECT_EQ(query.channels, 2);
            EXPECT_EQ(query.sample_rate, RATE);
            const bool refused = std::find(c.refused.begin(), c.refused.end(), query.type) != c.refused.end();
            return refused ? int{paSampleFormatNotSupported} : ExclusivePlayer::query_format_support(query);
        });
        const QString path = tone_file(
            u"tone%1.%2"_s.arg(++file).arg((c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV    ? u"wav"_s
                                           : (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? u"flac"_s
                                                                                               : u"ogg"_s),
            {RATE, 2, c.format, 1000.0, 0.6, 0.5});
        MonitorRecorder recorder(server);
        ASSERT_TRUE(recorder.start());
        player.set_source(path);
        player.play();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(player.active_stream_dtype(), QString::fromLatin1(c.active));
        EXPECT_EQ(player.conversion_note(), QString::fromUtf8(c.note));
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == PlayerState::Stopped; }, 8000));
        QTest::qWait(200);
        const std::vector<float> heard = recorder.stop();
        const std::size_t start = first_sound(heard);
        ASSERT_LT(start + RATE / 4, heard.size()) << "nothing heard";
        EXPECT_NEAR(tone_amplitude(heard, RATE, 1000.0, start, start + RATE / 4), 0.5, 0.03);
    }
}

TEST_F(ExclusivePlayerTest, RefusedFormatsAndMissingDevicesGiveTheEngineMessages)
{
    const QString path =
        tone_file(u"tone.wav"_s, {RATE, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000.0, 0.3, 0.5});
    player.set_source(path);
    QStringList asked;
    player.set_format_support_query([&](const FormatQuery &query) {
        asked << sample_type_name(query.type);
        return int{paSampleFormatNotSupported};
    });
    const QString prefix = u"The DAC rejected exclusive output in 44.1 kHz / 16 bit / 2 ch: "_s;
    EXPECT_EQ(thrown_message<ExclusivePlaybackError>([&] { player.play(); }),
              prefix + u"The DAC rejected all attempted formats (int16, int24) at 44.1 kHz. "
                       u"int24: Sample format not supported"_s);
    EXPECT_EQ(asked, QStringList({u"int16"_s, u"int24"_s}));
    EXPECT_EQ(player.state(), PlayerState::Stopped);
    set_language(u"ja"_s);
    EXPECT_EQ(thrown_message<ExclusivePlaybackError>([&] { player.play(); }),
              u"DACが 44.1 kHz / 16 bit / 2 ch の排他出力を受け付けません: "
              u"44.1 kHzで試した形式（int16, int24）をDACが受理しません。"
              u"int24: Sample format not supported"_s);
    set_language(u"en"_s);

    // A device that is not there (any more): PortAudio's own answer.
    player.set_format_support_query({});
    player.set_device(9999);
    if (const std::optional<ExclusivePlaybackError> error =
            thrown<ExclusivePlaybackError>([&] { player.play(); })) {
        EXPECT_TRUE(
            error->message().startsWith(prefix + u"The DAC rejected all attempted formats (int16, int24)"_s))
            << error->message().toStdString();
    }
    // No device at all.
    player.set_device(std::nullopt);
    if (const std::optional<ExclusivePlaybackError> error =
            thrown<ExclusivePlaybackError>([&] { player.play(); })) {
        EXPECT_TRUE(error->message().startsWith(u"No "_s) &&
                    error->message().endsWith(u"audio output device is selected."_s))
            << error->message().toStdString();
    }
    EXPECT_EQ(player.state(), PlayerState::Stopped);
    EXPECT_EQ(count(u"state playing"_s), 0);
}

TEST_F(ExclusivePlayerTest, PlaybackRangeEndsTheStreamByItselfOnce)
{
    const QString path =
        tone_file(u"image.wav"_s, {RATE, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000.0, 2.0, 0.5});
    const QString next =
        tone_file(u"next.wav"_s, {RATE, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1500.0, 0.5, 0.5});
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    player.set_source(path);
    player.set_playback_range(500, 900);
    player.play();
    // A range never hands over to a queued file.
    EXPECT_TRUE(player.queue_source(next));
    ASSERT_TRUE(wait_for_entry(u"ended"_s));
    QTest::qWait(500);
    const std::vector<float> heard = recorder.stop();
    EXPECT_EQ(count(u"ended"_s), 1);
    EXPECT_EQ(count(u"gapless next.wav"_s), 0);
    EXPECT_EQ(player.position(), 900);
    EXPECT_EQ(player.duration(), 2000); // the whole file
    expect_heard_length(heard, 0.4);

    // Positions outside the range are clamped to it; from its end the stream ends at once.
    log.clear();
    player.set_position(1500);
    EXPECT_EQ(player.position(), 900);
    player.play();
    ASSERT_TRUE(wait_for_entry(u"ended"_s));
    EXPECT_EQ(events(), QStringList({u"state playing"_s, u"state stopped"_s, u"ended"_s}));
}

TEST_F(ExclusivePlayerTest, GaplessHandoffInsideTheRunningStream)
{
    const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const QString first = tone_file(u"first.wav"_s, {RATE, 2, format, 1000.0, 0.7, 0.5});
    const QString second = tone_file(u"second.wav"_s, {RATE, 2, format, 1500.0, 0.6, 0.5});
    const QString other_rate = tone_file(u"other.wav"_s, {48000, 2, format, 1000.0, 0.3, 0.5});
    const QString other_type =
        tone_file(u"other.flac"_s, {RATE, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1000.0, 0.3, 0.5});

    EXPECT_FALSE(player.queue_source(second)); // not playing
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    player.set_source(first);
    player.play();
    EXPECT_FALSE(player.queue_source(other_rate));
    EXPECT_FALSE(player.queue_source(other_type));
    EXPECT_FALSE(player.queue_source(dir.filePath(u"missing.wav"_s)));
    EXPECT_TRUE(player.queue_source(second));
    ASSERT_TRUE(wait_for_entry(u"ended"_s));
    QTest::qWait(300);
    const std::vector<float> heard = recorder.stop();

    EXPECT_EQ(events(), QStringList({u"position 0"_s, u"duration 700"_s, u"position 0"_s, u"state playing"_s,
                                     u"duration 600"_s, u"position 0"_s, u"gapless second.wav"_s,
                                     u"state stopped"_s, u"ended"_s}));
    EXPECT_EQ(log.mid(log.size() - 3), QStringList({u"state stopped"_s, u"position 600"_s, u"ended"_s}));
    EXPECT_EQ(player.path(), second);
    // One stream, no gap: 1.3 s of sound, the first tone, then the second.
    expect_heard_length(heard, 1.3);
    EXPECT_TRUE(silent_gaps(heard, 0.01f, 4).empty());
    const std::size_t start = first_sound(heard);
    const std::size_t switch_at = start + static_cast<std::size_t>(0.7 * RATE);
    EXPECT_NEAR(tone_amplitude(heard, RATE, 1000.0, start, switch_at - 200), 0.5, 0.03);
    EXPECT_NEAR(tone_amplitude(heard, RATE, 1500.0, switch_at + 200, switch_at + RATE / 2), 0.5, 0.03);
}

TEST_F(ExclusivePlayerTest, PauseResumeAndSeekContinueFromTheirPosition)
{
    const QString path =
        tone_file(u"long.wav"_s, {RATE, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000.0, 3.0, 0.5});
    const QString next =
        tone_file(u"next.wav"_s, {RATE, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1500.0, 0.5, 0.5});
    player.set_source(path);
    player.play();
    ASSERT_TRUE(player.queue_source(next));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 300; }, 5000));
    player.pause();
    const qint64 paused_at = player.position();
    EXPECT_GT(paused_at, 100);
    EXPECT_EQ(player.state(), PlayerState::Paused);
    EXPECT_EQ(log.back(), u"position %1"_s.arg(paused_at));
    QTest::qWait(300);
    EXPECT_EQ(player.position(), paused_at);
    // Pausing dropped the queued file: the player must be playing to take one.
    EXPECT_FALSE(player.queue_source(next));

    player.play();
    QTest::qWait(300);
    EXPECT_GT(player.position(), paused_at);
    log.clear();
    player.set_position(2700);
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_EQ(log, QStringList({u"position 2700"_s}));
    ASSERT_TRUE(wait_for_entry(u"ended"_s));
    EXPECT_EQ(count(u"gapless next.wav"_s), 0);
    EXPECT_EQ(events(), QStringList({u"state stopped"_s, u"ended"_s}));

    // Stop from stopped reports the position only.
    log.clear();
    player.stop();
    EXPECT_EQ(log, QStringList({u"position 0"_s}));
    EXPECT_TRUE(player.latest_visualizer_samples().empty());
}

// The end of a stream that is still waiting to be reported when the player has already opened a
// new one must not stop the new stream.
TEST_F(ExclusivePlayerTest, AStaleEndOfAnEarlierStreamIsIgnored)
{
    const QString path =
        tone_file(u"short.wav"_s, {RATE, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000.0, 0.3, 0.5});
    player.set_source(path);
    player.play();
    // The stream ends while the GUI thread does not look.
    QThread::msleep(2000);
    player.set_position(0);
    QTest::qWait(100);
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_EQ(count(u"ended"_s), 0);
    ASSERT_TRUE(wait_for_entry(u"ended"_s));
    QTest::qWait(300);
    EXPECT_EQ(count(u"ended"_s), 1);
    EXPECT_EQ(count(u"state stopped"_s), 1);
}

TEST_F(ExclusivePlayerTest, ALostDeviceEndsInOneError)
{
    const QString path =
        tone_file(u"long.wav"_s, {RATE, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000.0, 5.0, 0.5});
    player.set_source(path);
    player.play();
    QTest::qWait(700);
    // The sound server goes away under the stream.
    ASSERT_EQ(::kill(static_cast<pid_t>(server.pid()), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == PlayerState::Stopped; }, 8000));
    QTest::qWait(300);
    const QStringList errors = log.filter(QRegularExpression(u"^error "_s));
    ASSERT_EQ(errors.size(), 1) << log.join(u" | "_s).toStdString();
    EXPECT_TRUE(
        errors.first().startsWith(u"error The audio device stopped the exclusive stream unexpectedly."_s))
        << errors.first().toStdString();
    EXPECT_EQ(count(u"ended"_s), 0);
}

// Runs the stream on from `first` into the queued `second` and returns as soon as the callback has
// switched, before the GUI thread has been told (no events are processed meanwhile): the worst
// moment for a command.
bool run_into_successor(ExclusivePlayer &player, const QString &first, const QString &second)
{
    player.set_source(first);
    player.play();
    if (!player.queue_source(second))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (player.path() != second && waited.elapsed() < 5000)
        QThread::msleep(1);
    return player.path() == second;
}

// A command given right after the stream ran on into the next file, before that was reported:
// a new place or range belongs to the file the window still shows; a pause comes after the
// reported switch. Either way the file's record is read only once the stream is closed.
TEST_F(ExclusivePlayerTest, ACommandAtAnUnreportedHandOverIsOrderedWithIt)
{
    const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const QString first = tone_file(u"first.wav"_s, {RATE, 2, format, 1000.0, 0.4, 0.5});
    const QString second = tone_file(u"second.wav"_s, {RATE, 2, format, 1500.0, 0.6, 0.5});
    const struct
    {
        const char *name;
        std::function<void()> command;
        QString path;
        PlayerState state;
        qint64 position;
        QStringList events;
    } cases[] = {
        {"seek", [&] { player.set_position(200); }, first, PlayerState::Playing, 200, {}},
        {"range", [&] { player.set_playback_range(100, 300); }, first, PlayerState::Playing, 100, {}},
        {"stop", [&] { player.stop(); }, first, PlayerState::Stopped, 0, {u"state stopped"_s}},
        {"pause",
         [&] { player.pause(); },
         second,
         PlayerState::Paused,
         -1,
         {u"duration 600"_s, u"gapless second.wav"_s, u"state paused"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run_into_successor(player, first, second));
        log.clear();
        c.command();
        EXPECT_EQ(player.path(), c.path);
        EXPECT_EQ(player.state(), c.state);
        if (c.position >= 0) {
            // A restarted stream may have run on a few milliseconds since.
            EXPECT_GE(player.position(), c.position);
            EXPECT_LT(player.position(), c.position + 150);
        }
        EXPECT_EQ(log.filter(QRegularExpression(u"^(?!position )"_s)), c.events);
        if (c.state == PlayerState::Playing) {
            // The new place dropped the queued file: the stream ends with the first one.
            ASSERT_TRUE(wait_for_entry(u"ended"_s));
            EXPECT_EQ(count(u"gapless second.wav"_s), 0);
            EXPECT_EQ(player.path(), first);
        }
        player.stop();
    }
}

// The decoder reads the queued file ahead shortly before the current one ends; what is asked for
// after that (nothing, another file, the same file again) is what follows.
TEST_F(ExclusivePlayerTest, ALateChangeOfTheQueuedFileTakesEffect)
{
    const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const QString first = tone_file(u"first.wav"_s, {RATE, 2, format, 1000.0, 1.0, 0.5});
    const QString second = tone_file(u"second.wav"_s, {RATE, 2, format, 1500.0, 0.4, 0.5});
    const QString third = tone_file(u"third.wav"_s, {RATE, 2, format, 700.0, 0.4, 0.5});
    const struct
    {
        const char *name;
        std::function<void()> change;
        QString last_path;
        int second_switches, third_switches;
    } cases[] = {
        {"cleared", [&] { player.clear_queued_source(); }, first, 0, 0},
        {"another file", [&] { EXPECT_TRUE(player.queue_source(third)); }, third, 0, 1},
        {"the same file again", [&] { EXPECT_TRUE(player.queue_source(second)); }, second, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        MonitorRecorder recorder(server);
        ASSERT_TRUE(recorder.start());
        player.set_source(first);
        player.play();
        ASSERT_TRUE(player.queue_source(second));
        // Within the last quarter of a second the decoder has taken the queued file (or the stream
        // has even run on into it, unreported).
        QElapsedTimer waited;
        waited.start();
        while (player.position() < 820 && player.path() == first && waited.elapsed() < 5000)
            QThread::msleep(2);
        c.change();
        ASSERT_TRUE(wait_for_entry(u"ended"_s));
        QTest::qWait(200);
        const std::vector<float> heard = recorder.stop();
        EXPECT_EQ(count(u"gapless second.wav"_s), c.second_switches) << log.join(u" | "_s).toStdString();
        EXPECT_EQ(count(u"gapless third.wav"_s), c.third_switches) << log.join(u" | "_s).toStdString();
        EXPECT_EQ(player.path(), c.last_path);
        EXPECT_EQ(count(u"ended"_s), 1);
        if (c.second_switches == 0) {
            EXPECT_LT(peak_tone(heard, 1500.0), 0.02);
        }
        if (c.third_switches == 1) {
            EXPECT_GT(peak_tone(heard, 700.0), 0.3);
        }
    }
}

// A file damaged in its middle: libsndfile stops reading there with an error, which ends the
// stream as a failure (the window then falls back to shared output), never as the file's end.
TEST_F(ExclusivePlayerTest, ADecodeErrorInTheMiddleIsAnErrorNotTheEnd)
{
    const QString damaged =
        tone_file(u"damaged.flac"_s, {RATE, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1000.0, 2.0, 0.5});
    const QString next =
        tone_file(u"next.flac"_s, {RATE, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1500.0, 0.5, 0.5});
    damage_middle(damaged);
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    player.set_source(damaged);
    player.play();
    ASSERT_TRUE(player.queue_source(next));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == PlayerState::Stopped; }, 8000));
    QTest::qWait(300);
    const std::vector<float> heard = recorder.stop();
    const QStringList errors = log.filter(QRegularExpression(u"^error "_s));
    ASSERT_EQ(errors.size(), 1) << log.join(u" | "_s).toStdString();
    EXPECT_TRUE(errors.first().startsWith(u"error The file could not be decoded to its end: "_s))
        << errors.first().toStdString();
    EXPECT_EQ(count(u"ended"_s), 0);
    EXPECT_EQ(count(u"gapless next.flac"_s), 0);
    EXPECT_LT(peak_tone(heard, 1500.0), 0.02);
    // What could be read before the damage was played.
    EXPECT_GT(heard_seconds(heard), 0.5);
    EXPECT_LT(heard_seconds(heard), 1.5);
}

// The visualizer gets each block the callback handed to the device whole, also where the ring of
// decoded frames wraps around.
TEST_F(ExclusivePlayerTest, TheVisualizerGetsWholeBlocksAcrossTheRingsWrap)
{
    // Eight wraps of the ring (three quarters of a second each).
    const QString path =
        tone_file(u"long.wav"_s, {RATE, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000.0, 6.0, 0.5});
    FrameRange range;
    player.set_callback_observer(&range);
    player.set_source(path);
    player.play();
    std::vector<int> seen;
    while (player.state() == PlayerState::Playing) {
        const SampleBlock block = player.latest_visualizer_samples();
        if (!block.empty())
            seen.push_back(block.frames);
        QTest::qWait(4);
    }
    player.set_callback_observer(nullptr);
    ASSERT_GT(seen.size(), 200u);
    const long smallest = range.smallest.load();
    // The last buffer of the file may hold fewer frames, and so may one the decoder could not fill
    // in time on a machine this busy; a fragment at each wrap may not.
    // (A block stays until the next callback, so one fragment may be seen several times in a row.)
    int fragments = 0;
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i] < smallest && (i == 0 || seen[i - 1] != seen[i]))
            ++fragments;
    std::string sizes;
    for (const int frames : seen)
        sizes += ' ' + std::to_string(frames);
    EXPECT_LE(fragments, 2) << "callbacks asked for at least " << smallest << " frames; blocks:" << sizes;
}

// The stream callback allocates nothing: not while reading and packing, not while handing over to a
// queued file, not while the GUI thread copies out the visualizer's block.
TEST_F(ExclusivePlayerTest, TheStreamCallbackAllocatesNothing)
{
    if (!allocation_hook_available())
        GTEST_SKIP() << "built without the allocation hook";
    {
        // The hook counts what is allocated inside a callback scope, and only there.
        const long before = allocations_in_stream_callback();
        auto outside = std::make_unique<int>(1);
        EXPECT_EQ(allocations_in_stream_callback(), before);
        const StreamCallbackScope scope;
        auto inside = std::make_unique<int>(2);
        EXPECT_EQ(allocations_in_stream_callback(), before + 1);
    }
    const struct
    {
        const char *name;
        int format;
    } sources[] = {{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                   {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                   {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}};
    for (const auto &source : sources) {
        SCOPED_TRACE(source.name);
        const QString first =
            tone_file(QString::fromLatin1(source.name), {RATE, 2, source.format, 1000.0, 0.8, 0.5});
        const QString second =
            tone_file(u"b-"_s + QString::fromLatin1(source.name), {RATE, 2, source.format, 1500.0, 0.6, 0.5});
        counter.calls = 0;
        player.set_callback_observer(&counter);
        const long before = allocations_in_stream_callback();
        player.set_source(first);
        player.play();
        ASSERT_TRUE(player.queue_source(second));
        int copies = 0;
        // The two files last half a second each; a player still playing after ten seconds has hung.
        QDeadlineTimer deadline(10000);
        while (player.state() == PlayerState::Playing && !deadline.hasExpired()) {
            copies += player.latest_visualizer_samples().empty() ? 0 : 1;
            QTest::qWait(10);
        }
        ASSERT_NE(player.state(), PlayerState::Playing) << "still playing after 10 s";
        EXPECT_EQ(allocations_in_stream_callback() - before, 0);
        EXPECT_GT(counter.calls.load(), 20);
        EXPECT_GT(copies, 20);
        EXPECT_EQ(count(u"gapless b-"_s + QString::fromLatin1(source.name)), 1);
        player.set_callback_observer(nullptr);
    }
}

} // namespace
} // namespace vellora::test
