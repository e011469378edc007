// Shared-mode playback as the sink hears it, measured in the real window over a private PulseAudio
// daemon: the silent span between two gapless files of one continuous tone (gapless on and off),
// the join of a 600 Hz file and an 800 Hz file (the silence at the join apart from dropouts inside
// the files, and how long the next file's player took to start), the time from the play command to
// the first sound at the sink's monitor, and the CPU taken while a 44.1 kHz FLAC of a song's length
// plays, beside a bare GStreamer playbin playing the same file into the same sink at the same time
// (from /proc, trace off and on, in the window at its first size on a full HD screen and at its
// smallest).
//   vellora_bench_playback [runs] [--load N] [--seconds S] [--only gap|join|latency|cpu] [--events]
// --load N keeps N busy-loop processes running beside the window for the whole run (N = 2 loads
// both cores of a two-core machine); the figures then show what a busy machine does to them.
#include "audio/shared_playback.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "support/busy_load.h"
#include "support/pulse_server.h"
#include "ui/playback/playback_controller.h"
#include "ui/playback/seek_slider.h"
#include "ui/widgets/marquee_label.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMediaPlayer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int RATE = MonitorRecorder::RATE;

struct Figures
{
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    QString text(const char *unit, int decimals = 1) const
    {
        if (values.empty())
            return u"no result"_s;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return u"median %1 %4 (min %2, max %3, %5 runs)"_s.arg(sorted[sorted.size() / 2], 0, 'f', decimals)
            .arg(sorted.front(), 0, 'f', decimals)
            .arg(sorted.back(), 0, 'f', decimals)
            .arg(QString::fromLatin1(unit))
            .arg(sorted.size());
    }
};

// Runs the event loop as the application's own does, for `ms` milliseconds. (QTest::qWait polls
// with short sleeps, waking the thread a hundred times a second, which a CPU figure must not count.)
void run_event_loop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time of each thread of a process so far, in nanoseconds by thread id, from the scheduler's
// own accounting (/proc/PID/task/TID/schedstat), which is exact where /proc/PID/stat counts whole
// 10 ms ticks.
QHash<QString, qint64> thread_cpu_ns(qint64 pid)
{
    QHash<QString, qint64> threads;
    const QString tasks = u"/proc/%1/task"_s.arg(pid > 0 ? pid : qint64(getpid()));
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + u'/' + tid + u"/schedstat"_s);
        if (stat.open(QIODevice::ReadOnly))
            threads.insert(tid, stat.readAll().split(' ').value(0).toLongLong());
    }
    return threads;
}

// Seconds of CPU the threads used between two readings; a thread that began in between counts whole.
double cpu_seconds_between(const QHash<QString, qint64> &before, const QHash<QString, qint64> &after)
{
    qint64 ns = 0;
    for (auto it = after.begin(); it != after.end(); ++it)
        ns += it.value() - before.value(it.key(), 0);
    return double(ns) / 1e9;
}

// Counts paint and timer events by the class and name of the object they reach, to show what the
// window does while it plays.
class EventCounter : public QObject
{
public:
    explicit EventCounter(bool on) : on_(on)
    {
        if (on_)
            qApp->installEventFilter(this);
    }
    ~EventCounter() override
    {
        if (!on_)
            return;
        qApp->removeEventFilter(this);
        std::vector<std::pair<int, QString>> rows;
        for (auto it = counts_.begin(); it != counts_.end(); ++it)
            rows.emplace_back(it.value(), it.key());
        std::sort(rows.rbegin(), rows.rend());
        for (std::size_t i = 0; i < rows.size() && i < 12; ++i)
            std::printf("    %6d  %s\n", rows[i].first, qPrintable(rows[i].second));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint || type == QEvent::Timer || type == QEvent::UpdateRequest)
            ++counts_[u"%1 %2 %3"_s.arg(type == QEvent::Paint   ? u"paint"_s
                                        : type == QEvent::Timer ? u"timer"_s
                                                                : u"update"_s,
                                        QString::fromLatin1(watched->metaObject()->className()),
                                        watched->objectName())];
        return false;
    }

private:
    bool on_;
    QHash<QString, int> counts_;
};

// The frequency of the tone in samples [begin, end), from its rising zero crossings (0 when there are
// fewer than two).
class Bench
{
public:
    Bench() : settings(dir.filePath(u"settings.ini"_s), QSettings::IniFormat)
    {
        server.use_in_this_process();
        window = std::make_unique<MainWindow>(&settings);
        window->show(); // repaints count as they do for a user
    }

    bool ready() const { return server.available(); }
    PlaybackController &playback() { return window->playback(); }
    SharedPlayer *player() { return playback().shared().player(); }

    void load(const QStringList &paths)
    {
        window->clear_current_playlist();
        window->add_paths(paths);
    }
    void set_gapless(bool on) { playback().widgets().gapless_check->setChecked(on); }
    bool wait_stopped(int timeout_ms)
    {
        return QTest::qWaitFor([&] { return player()->playback_state() == QMediaPlayer::StoppedState; },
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

    // The join of two files of different tones (600 Hz, then 800 Hz) played gaplessly.
    struct Join
    {
        double gap = -1;       // the silent run between the first tone and the second (0: none, the
                               // join is tight or the two overlap)
        double elsewhere = -1; // the longest silent run anywhere else between the first and last sound:
                               // a dropout inside a file, which no hand-over can cause or mend
        double excess = 0;     // the whole sound's length less the two files' (below zero: the second
                               // file began before the first had ended, or lost its start)
        double ahead = -1;     // how much of the first file was left, by its position, when the next
                               // file was taken for the join (handoverDue)
        double startup = -1;   // from handoverDue to the next player's position zero, by the next
                               // player's first position report once it is current (with the
                               // pipeline equal to `ahead` when the change-over meets the join)
    };
    Join join(qint64 files_ms)
    {
        Join join;
        set_gapless(true);
        MonitorRecorder recorder(server);
        if (!recorder.start())
            return join;
        SharedPlayback &shared = playback().shared();
        QElapsedTimer clock;
        clock.start();
        double due_at = -1;
        const SharedPlayer *before = nullptr;
        const QMetaObject::Connection due = QObject::connect(&shared, &SharedPlayback::handoverDue, [&] {
            if (join.ahead >= 0)
                return;
            join.ahead = double(player()->duration() - player()->position());
            due_at = double(clock.nsecsElapsed()) / 1e6;
            before = player();
        });
        std::vector<QMetaObject::Connection> reports;
        for (int i = 0; i < 2; ++i) {
            SharedPlayer *each = shared.players(i);
            reports.push_back(
                QObject::connect(each, &SharedPlayer::positionChanged, [&, each](qint64 position) {
                    if (due_at >= 0 && join.startup < 0 && each != before && shared.is_current(each) &&
                        position > 0)
                        join.startup = double(clock.nsecsElapsed()) / 1e6 - double(position) - due_at;
                }));
        }
        playback().play_row(0);
        QTest::qWait(300);
        wait_stopped(2 * int(files_ms) + 10000);
        QObject::disconnect(due);
        for (const QMetaObject::Connection &report : reports)
            QObject::disconnect(report);
        QTest::qWait(400);
        const std::vector<float> heard = recorder.stop();
        std::size_t last = heard.size();
        while (last > 0 && std::abs(heard[last - 1]) <= 0.01f)
            --last;
        const std::size_t first = first_sound(heard);
        // The join is the silent run with the first file's tone before it and the second's after it;
        // a run with one tone on both sides is a dropout inside a file.
        const JoinSilence silence = join_silence(heard, 600, 800);
        join.gap = 1000.0 * double(silence.at_join) / RATE;
        join.elsewhere = 1000.0 * double(silence.elsewhere) / RATE;
        join.excess = (last > first ? 1000.0 * double(last - first) / RATE : 0.0) - double(2 * files_ms);
        return join;
    }

    // Per cent of one core used over `seconds` by this whole process playing `path` and, at the same
    // time, by gst-launch-1.0 running a bare playbin of the same file into the same sink; both read
    // from /proc. False when either did not play to the end of the span.
    bool cpu_beside_playbin(const QString &path, int seconds, double &app, double &gui, double &playbin,
                            bool events = false)
    {
        QProcess bare;
        bare.start(u"gst-launch-1.0"_s,
                   {u"-q"_s, u"playbin"_s, u"uri="_s + QUrl::fromLocalFile(path).toString()});
        if (!bare.waitForStarted(5000))
            return false;
        playback().play_row(0);
        run_event_loop(1000); // both past their start-up
        const QHash<QString, qint64> app_before = thread_cpu_ns(0),
                                     bare_before = thread_cpu_ns(bare.processId());
        QElapsedTimer clock;
        clock.start();
        {
            const EventCounter counter(events);
            run_event_loop(seconds * 1000);
        }
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        const QHash<QString, qint64> app_after = thread_cpu_ns(0),
                                     bare_after = thread_cpu_ns(bare.processId());
        const QString gui_thread = QString::number(getpid());
        const bool both_played = player()->playback_state() == QMediaPlayer::PlayingState &&
                                 bare.state() == QProcess::Running && !bare_before.isEmpty() &&
                                 !bare_after.isEmpty();
        playback().stop_playback();
        bare.kill();
        bare.waitForFinished(2000);
        app = 100.0 * cpu_seconds_between(app_before, app_after) / wall;
        gui = 100.0 * double(app_after.value(gui_thread) - app_before.value(gui_thread)) / 1e9 / wall;
        playbin = 100.0 * cpu_seconds_between(bare_before, bare_after) / wall;
        return both_played;
    }

    QTemporaryDir dir;
    PulseServer server;
    QSettings settings;
    std::unique_ptr<MainWindow> window;
};

bool make_tone(const QString &path, double seconds, int frequency = 440)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s,
                 {u"-nostdin"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                  u"sine=frequency=%2:duration=%1:sample_rate=44100"_s.arg(seconds).arg(frequency), u"-ac"_s,
                  u"2"_s, u"-c:a"_s, u"flac"_s, path});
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // An offscreen full HD screen, so that the window opens at the size a user first sees.
        QFile screen(sandbox.filePath(u"screen.json"_s));
        if (screen.open(QIODevice::WriteOnly))
            screen.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                         R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screen.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toUtf8());
    }
    QApplication app(argc, argv);
    int runs = 5, load = 0, seconds = 30;
    bool events = false; // --events: paint and timer events of the first CPU run of each trace mode
    QString only;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == u"--load"_s)
            load = std::max(0, next.toInt()), ++i;
        else if (args[i] == u"--seconds"_s)
            seconds = std::max(1, next.toInt()), ++i;
        else if (args[i] == u"--events"_s)
            events = true;
        else if (args[i] == u"--only"_s)
            only = next, ++i;
        else
            runs = std::max(1, args[i].toInt());
    }
    const auto part = [&](const char *name) { return only.isEmpty() || only == QLatin1String(name); };
    set_language(u"en"_s);

    Bench bench;
    if (!bench.ready()) {
        std::fprintf(stderr, "no PulseAudio daemon: %s\n", qPrintable(bench.server.reason()));
        return 1;
    }
    const QString fixtures = QStringLiteral(VELLORA_FIXTURES) + u"/playback/"_s;
    std::printf("load: %d busy-loop process(es) beside the window; load average at start %s", load,
                qPrintable(QString::fromLatin1([] {
                    QFile average(u"/proc/loadavg"_s);
                    return average.open(QIODevice::ReadOnly) ? average.readLine() : QByteArray("?\n");
                }())));
    const BusyLoad busy(load);

    if (part("gap")) {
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
    }

    if (part("join")) {
        constexpr qint64 FILE_MS = 3000;
        const QString low = sandbox.filePath(u"join_600.flac"_s), high = sandbox.filePath(u"join_800.flac"_s);
        if (!make_tone(low, FILE_MS / 1000.0, 600) || !make_tone(high, FILE_MS / 1000.0, 800)) {
            std::fprintf(stderr, "ffmpeg could not make the join's tones\n");
            return 1;
        }
        bench.load({low, high});
        Figures gap, elsewhere, excess, ahead, startup;
        for (int i = 0; i < runs; ++i) {
            const Bench::Join join = bench.join(FILE_MS);
            gap.add(join.gap);
            elsewhere.add(join.elsewhere);
            excess.add(join.excess);
            ahead.add(join.ahead);
            startup.add(join.startup);
        }
        std::printf("silent span at the join of 600 Hz and 800 Hz, gapless: %s\n",
                    qPrintable(gap.text("ms")));
        std::printf("  longest silent run elsewhere (dropouts):              %s\n",
                    qPrintable(elsewhere.text("ms")));
        std::printf("  whole sound less the two 3000 ms files:               %s\n",
                    qPrintable(excess.text("ms")));
        std::printf("  first file left when the next was taken (handoverDue): %s\n",
                    qPrintable(ahead.text("ms")));
        std::printf("  handoverDue to the next player's position zero:       %s\n",
                    qPrintable(startup.text("ms")));
    }

    if (part("latency")) {
        bench.set_gapless(false);
        bench.load({fixtures + u"long_440.flac"_s});
        Figures latency;
        for (int i = 0; i < runs; ++i)
            latency.add(bench.start_latency_ms());
        std::printf("play command to the first sound at the monitor:         %s\n",
                    qPrintable(latency.text("ms")));
    }

    if (part("cpu")) {
        bench.set_gapless(false);
        // A song's length, so that the seek bar's handle moves as often as it does for a listener.
        const int tone_seconds = std::max(240, seconds + 10);
        const QString long_tone = sandbox.filePath(u"tone_44k_stereo.flac"_s);
        if (!make_tone(long_tone, tone_seconds)) {
            std::fprintf(stderr, "ffmpeg could not make the long tone\n");
            return 1;
        }
        bench.load({long_tone});
        // The window as it first opens on a full HD screen, then at its smallest, where the quality
        // badge is narrower than its text and scrolls.
        const QSize initial = bench.window->size();
        for (const QSize size : {initial, bench.window->minimumSize()}) {
            bench.window->resize(size);
            bench.playback().play_row(0);
            run_event_loop(500);
            const PlaybackWidgets &shown = bench.playback().widgets();
            std::printf("window %dx%d: quality badge %d px wide, %s; seek bar %d px for a %d s file\n",
                        bench.window->width(), bench.window->height(), shown.quality_badge->width(),
                        shown.quality_badge->is_overflowing() ? "scrolling" : "still",
                        shown.seek_slider->width(), tone_seconds);
            bench.playback().stop_playback();
            for (const char *mode : {"off", "waveform"}) {
                bench.window->apply_visualizer_mode(QString::fromLatin1(mode), false, false);
                Figures app_cpu, gui_cpu, bare_cpu, ratio;
                for (int i = 0; i < runs; ++i) {
                    double a = 0, g = 0, b = 0;
                    if (!bench.cpu_beside_playbin(long_tone, seconds, a, g, b, events && i == 0))
                        continue;
                    app_cpu.add(a);
                    gui_cpu.add(g);
                    bare_cpu.add(b);
                    ratio.add(b > 0 ? a / b : 0);
                }
                std::printf("  CPU over %d s, trace %-4s app %s\n", seconds,
                            mode == std::string("off") ? "off:" : "on:",
                            qPrintable(app_cpu.text("% of one core", 2)));
                std::printf("    of which the GUI thread:                             %s\n",
                            qPrintable(gui_cpu.text("% of one core", 2)));
                std::printf("    bare playbin of the same file, same sink, same time: %s\n",
                            qPrintable(bare_cpu.text("% of one core", 2)));
                std::printf("    app / playbin, run by run:                           %s\n",
                            qPrintable(ratio.text("x", 2)));
            }
        }
    }
    return 0;
}
