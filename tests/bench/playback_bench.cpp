// Shared-mode playback as the sink hears it, measured in the real window over a private PulseAudio
// daemon: the silent span between two gapless files of one continuous tone (gapless on and off),
// the time from the play command to the first sound at the sink's monitor, and the process's CPU
// time while a track plays for 30 s.
//   vellora_bench_playback [runs]
#include "audio/shared_playback.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "support/pulse_server.h"
#include "ui/playback/playback_controller.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int RATE = MonitorRecorder::RATE;

struct Figures
{
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    QString text(const char *unit) const
    {
        if (values.empty())
            return u"no result"_s;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return u"median %1 %4 (min %2, max %3, %5 runs)"_s.arg(sorted[sorted.size() / 2], 0, 'f', 1)
            .arg(sorted.front(), 0, 'f', 1)
            .arg(sorted.back(), 0, 'f', 1)
            .arg(QString::fromLatin1(unit))
            .arg(sorted.size());
    }
};

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class Bench
{
public:
    Bench() : settings(dir.filePath(u"settings.ini"_s), QSettings::IniFormat)
    {
        server.use_in_this_process();
        window = std::make_unique<MainWindow>(&settings);
    }

    bool ready() const { return server.available(); }
    PlaybackController &playback() { return window->playback(); }
    QMediaPlayer *player() { return playback().shared().player(); }

    void load(const QStringList &paths)
    {
        window->clear_current_playlist();
        window->add_paths(paths);
    }
    void set_gapless(bool on) { playback().widgets().gapless_check->setChecked(on); }
    bool wait_stopped(int timeout_ms)
    {
        return QTest::qWaitFor([&] { return player()->playbackState() == QMediaPlayer::StoppedState; },
                               timeout_ms);
    }

    // The longest silent span between the first and the last sound while the two files play, and
    // the length of the whole sound (the two files hold 2400 ms; less means lost or overlapping
    // sound, more means gaps).
    double gap_ms(bool gapless, Figures &heard_ms)
    {
        set_gapless(gapless);
        MonitorRecorder recorder(server);
        if (!recorder.start())
            return -1;
        playback().play_row(0);
        QTest::qWait(300);
        wait_stopped(10000);
        QTest::qWait(400);
        const std::vector<float> heard = recorder.stop();
        std::size_t longest = 0;
        for (const Span &gap : silent_gaps(heard, 0.01f, 8))
            longest = std::max(longest, gap.length());
        std::size_t last = heard.size();
        while (last > 0 && std::abs(heard[last - 1]) <= 0.01f)
            --last;
        const std::size_t first = first_sound(heard);
        heard_ms.add(last > first ? 1000.0 * double(last - first) / RATE : 0.0);
        return 1000.0 * double(longest) / RATE;
    }

    // From the play command to the first sample above the silence threshold at the monitor.
    double start_latency_ms()
    {
        playback().stop_playback();
        MonitorRecorder recorder(server);
        if (!recorder.start())
            return -1;
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(200);
        const double command_at = double(clock.nsecsElapsed()) / 1e6;
        playback().play_row(0);
        QTest::qWait(1500);
        const std::vector<float> heard = recorder.stop();
        playback().stop_playback();
        const std::size_t first = first_sound(heard);
        if (first >= heard.size())
            return -1;
        return 1000.0 * double(first) / RATE - command_at;
    }

    // Per cent of one core used by the whole process (GUI thread and the media framework's
    // threads) while a track plays for `seconds`.
    double cpu_percent(int seconds)
    {
        playback().play_row(0);
        QTest::qWait(500);
        const double cpu_before = cpu_seconds();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(seconds * 1000);
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        const double used = cpu_seconds() - cpu_before;
        const bool still_playing = player()->playbackState() == QMediaPlayer::PlayingState;
        playback().stop_playback();
        return still_playing ? 100.0 * used / wall : -1;
    }

    QTemporaryDir dir;
    PulseServer server;
    QSettings settings;
    std::unique_ptr<MainWindow> window;
};

bool make_tone(const QString &path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-nostdin"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s,
                               u"-i"_s, u"sine=frequency=440:duration=%1:sample_rate=44100"_s.arg(seconds),
                               u"-ac"_s, u"2"_s, u"-c:a"_s, u"flac"_s, path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = sandbox.path() + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        qputenv(name, folder.toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    set_language(u"en"_s);

    Bench bench;
    if (!bench.ready()) {
        std::fprintf(stderr, "no PulseAudio daemon: %s\n", qPrintable(bench.server.reason()));
        return 1;
    }
    const QString fixtures = QStringLiteral(VELLORA_FIXTURES) + u"/playback/"_s;

    bench.load({fixtures + u"gapless_1.flac"_s, fixtures + u"gapless_2.flac"_s});
    Figures gapless_on, gapless_off, sound_on, sound_off;
    for (int i = 0; i < runs; ++i) {
        gapless_on.add(bench.gap_ms(true, sound_on));
        gapless_off.add(bench.gap_ms(false, sound_off));
    }
    std::printf("silent span between two files of one tone, gapless on:  %s\n",
                qPrintable(gapless_on.text("ms")));
    std::printf("  whole sound of the two 1200 ms files:                 %s\n",
                qPrintable(sound_on.text("ms")));
    std::printf("silent span between two files of one tone, gapless off: %s\n",
                qPrintable(gapless_off.text("ms")));
    std::printf("  whole sound of the two 1200 ms files:                 %s\n",
                qPrintable(sound_off.text("ms")));

    bench.set_gapless(false);
    bench.load({fixtures + u"long_440.flac"_s});
    Figures latency;
    for (int i = 0; i < runs; ++i)
        latency.add(bench.start_latency_ms());
    std::printf("play command to the first sound at the monitor:         %s\n",
                qPrintable(latency.text("ms")));

    const QString long_tone = sandbox.filePath(u"tone_44k_stereo.flac"_s);
    if (!make_tone(long_tone, 40)) {
        std::fprintf(stderr, "ffmpeg could not make the 40 s tone\n");
        return 1;
    }
    bench.load({long_tone});
    std::printf("CPU while playing a 44.1 kHz stereo FLAC for 30 s:      %.1f %% of one core\n",
                bench.cpu_percent(30));
    return 0;
}
