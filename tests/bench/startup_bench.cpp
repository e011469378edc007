// Start-up with a large active playlist, timed as a whole command: the program's own start (style,
// window, store) with the window shown at once, the playlist read behind the progress dialog, and
// the process leaving at once (without closing the window or freeing anything) as soon as the
// filled table has been painted, so that the whole command's time is the time from its start to the
// filled table. With --report it prints how long that took inside the process and since the process
// started, the longest time the event loop went without turning while the playlist loaded (and when
// that longest wait ended), every wait over 50 ms with the GUI thread's own CPU time during it (work of
// ours when near the wait, waiting for a processor or a lock when far below), the CPU time spent
// until then, and the heap the loaded tag cache and the filled table take per row. With --check it
// stays until the files behind a table filled from the tag cache have all been looked at, reports when
// that was done and the waits meanwhile, then closes the window (which writes the playlist and the tag
// cache; remove DATA_DIR/XDG_CACHE_HOME for a start with a cold cache) and says how long closing took.
//   vellora_bench_startup --prepare DATA_DIR MUSIC_DIR   store every audio file below MUSIC_DIR
//                                                        as the play queue in DATA_DIR
//   vellora_bench_startup [--report|--check] DATA_DIR    start over DATA_DIR and leave when filled
#include "core/playlist_model.h"
#include "core/playlist_store.h"
#include "core/settings_keys.h"
#include "tags/tag_reader.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/table/track_check.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vellora;

namespace {

void use_data_folder(const QString &folder)
{
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = folder + u'/' + QLatin1StringView(name);
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    }
}

// The heap in use, in every arena and in blocks mapped on their own.
long long heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// CPU time of the whole process (every thread) so far, in milliseconds: steadier than the wall
// clock on a busy machine.
long long process_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long long thread_cpu_us()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// How long ago the process started (its exec), in milliseconds, from the kernel's start time in
// clock ticks: up to one tick (10 ms) too long. -1 when it cannot be read.
long long ms_since_process_start()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // Field 22 (starttime), counted after the command name, which ends at the last ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) {
            timespec now{};
            clock_gettime(CLOCK_BOOTTIME, &now);
            const long long ticks = std::stoll(field), per_second = sysconf(_SC_CLK_TCK);
            return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 -
                   ticks * 1000 / per_second;
        }
    }
    return -1;
}

struct Stall
{
    qint64 began = 0, ended = 0; // ms since main
    long long gui_cpu_us = 0;    // the GUI thread's CPU time during it
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    const bool prepare = argc == 4 && std::strcmp(argv[1], "--prepare") == 0;
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    const bool report = check || (argc == 3 && std::strcmp(argv[1], "--report") == 0);
    if (!prepare && !report && argc != 2)
        return 2;
    use_data_folder(QString::fromLocal8Bit(prepare ? argv[2] : argv[argc - 1]));
    set_application_identity();

    if (prepare) {
        QCoreApplication app(argc, argv);
        PlaylistStore store;
        Json entries = Json::array();
        for (const QString &path : discover_audio_files({QString::fromLocal8Bit(argv[3])}))
            entries.push_back(path.toStdString());
        std::printf("%zu\n", entries.size());
        store.playlists.set(PLAYBACK_QUEUE, std::move(entries));
        store.save();
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    install_application_style_sheet(app, QStringLiteral("dark"));
    const long long heap_at_start = heap_in_use();
    MainWindow window(nullptr, nullptr, MainWindow::StartupLoad::WhenEventLoopRuns);
    // The tag cache loads on a thread of its own: for its heap figure, wait until it has (the
    // loading of the playlist would wait for it a little later anyway).
    if (report)
        window.track_check().cache();
    const long long heap_before_load = heap_in_use();
    window.show();

    // A timer that should turn every 10 ms: the longest wait between two turns is how long the
    // event loop stood still.
    qint64 last_turn = clock.elapsed();
    long long last_turn_cpu = thread_cpu_us();
    qint64 longest_stall = 0, longest_stall_end = 0;
    std::vector<Stall> stalls; // the waits over 50 ms
    // The wait in which the GUI thread itself worked longest: our own work, whatever the machine's load.
    long long busiest_wait_cpu_us = 0;
    qint64 busiest_wait_end = 0;
    bool done_measuring = false; // the close that follows is timed apart
    long long busiest_until_filled_cpu_us = 0;
    qint64 busiest_until_filled_end = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const long long cpu = thread_cpu_us();
        if (now - last_turn > longest_stall) {
            longest_stall = now - last_turn;
            longest_stall_end = now;
        }
        if (now - last_turn > 50)
            stalls.push_back({last_turn, now, cpu - last_turn_cpu});
        if (!done_measuring && cpu - last_turn_cpu > busiest_wait_cpu_us) {
            busiest_wait_cpu_us = cpu - last_turn_cpu;
            busiest_wait_end = now;
        }
        last_turn = now;
        last_turn_cpu = cpu;
    });
    heartbeat.start(10);
    // The wait still going on counts as well: the heartbeat would see it end only after this.
    const auto take_stall = [&](qint64 &longest, qint64 &ended) {
        const qint64 now = clock.elapsed();
        if (now - last_turn > longest_stall) {
            longest_stall = now - last_turn;
            longest_stall_end = now;
        }
        longest = longest_stall;
        ended = longest_stall_end;
    };
    qint64 filled_at = -1, checked_at = -1, stall_until_filled = 0, stall_until_filled_end = 0;
    qint64 stall_until_checked = 0, stall_until_checked_end = 0, closed_in = -1;
    long long closing_cpu_ms = 0;
    long long heap_when_filled = 0, heap_when_checked = 0, cpu_when_filled = 0, cpu_when_checked = 0;
    long long filled_since_start = -1;
    const auto print_report = [&] {
        std::fprintf(
            stderr,
            "filled table after %lld ms (%lld ms since the process started, %lld ms CPU), %d rows, event "
            "loop still for at most %lld ms (ending at %lld ms)\n",
            static_cast<long long>(filled_at), filled_since_start, cpu_when_filled, window.model().rowCount(),
            static_cast<long long>(stall_until_filled), static_cast<long long>(stall_until_filled_end));
        const int rows = std::max(1, window.model().rowCount());
        std::fprintf(
            stderr,
            "heap: tag cache loaded %lld bytes per row, table filled %lld bytes per row more (%lld MB "
            "in all)\n",
            (heap_before_load - heap_at_start) / rows, (heap_when_filled - heap_before_load) / rows,
            heap_when_filled >> 20);
        if (check)
            std::fprintf(stderr, "heap when checked: %lld bytes per row over the window's start (%lld MB)\n",
                         (heap_when_checked - heap_before_load) / rows, heap_when_checked >> 20);
        if (check)
            std::fprintf(
                stderr,
                "files checked after %lld ms (%lld ms CPU), event loop still for at most %lld ms meanwhile "
                "(ending at %lld ms)\n",
                static_cast<long long>(checked_at), cpu_when_checked,
                static_cast<long long>(stall_until_checked), static_cast<long long>(stall_until_checked_end));
        std::fprintf(
            stderr,
            "most GUI thread CPU between two turns of the event loop: %lld ms until filled (ending at %lld "
            "ms)",
            busiest_until_filled_cpu_us / 1000, static_cast<long long>(busiest_until_filled_end));
        if (check)
            std::fprintf(stderr, ", %lld ms while checking (ending at %lld ms)", busiest_wait_cpu_us / 1000,
                         static_cast<long long>(busiest_wait_end));
        std::fprintf(stderr, "\n");
        for (const Stall &stall : stalls) {
            if (check ? stall.ended > checked_at : stall.ended > filled_at)
                break;
            std::fprintf(stderr, "  still %lld ms from %lld to %lld ms, GUI thread CPU %lld ms\n",
                         static_cast<long long>(stall.ended - stall.began),
                         static_cast<long long>(stall.began), static_cast<long long>(stall.ended),
                         stall.gui_cpu_us / 1000);
        }
        if (closed_in >= 0)
            std::fprintf(stderr, "closed (playlist and tag cache written) in %lld ms (%lld ms CPU)\n",
                         static_cast<long long>(closed_in), closing_cpu_ms);
    };
    const auto leave_when_done = [&] {
        if (filled_at < 0 || (check && checked_at < 0))
            return;
        if (!check) {
            // Leave as the process is: the command's whole time ends with the filled table.
            if (report)
                print_report();
            std::fflush(nullptr);
            std::_Exit(0);
        }
        // Closed here, timed apart from the check: the window writes the playlist and the tag cache.
        done_measuring = true;
        QTimer::singleShot(0, &app, [&] {
            QElapsedTimer closing;
            closing.start();
            const long long cpu_before_close = thread_cpu_us();
            window.close();
            closed_in = closing.elapsed();
            closing_cpu_ms = (thread_cpu_us() - cpu_before_close) / 1000;
            QCoreApplication::quit();
        });
    };
    QObject::connect(&window.model(), &PlaylistModel::tracksChanged, [&] {
        if (window.model().rowCount() == 0 || filled_at >= 0)
            return;
        window.table().viewport()->repaint();
        // Answering input: the first turn of the event loop after the filled table was painted.
        QTimer::singleShot(0, &app, [&] {
            filled_at = clock.elapsed();
            filled_since_start = ms_since_process_start();
            heap_when_filled = heap_in_use();
            cpu_when_filled = process_cpu_ms();
            take_stall(stall_until_filled, stall_until_filled_end);
            busiest_until_filled_cpu_us = busiest_wait_cpu_us;
            busiest_until_filled_end = busiest_wait_end;
            busiest_wait_cpu_us = 0;
            longest_stall = 0;
            leave_when_done();
        });
    });
    QObject::connect(&window.track_check(), &TrackCheck::checkFinished, [&] {
        if (filled_at < 0 && window.model().rowCount() == 0)
            return;
        checked_at = clock.elapsed();
        heap_when_checked = heap_in_use();
        cpu_when_checked = process_cpu_ms();
        take_stall(stall_until_checked, stall_until_checked_end);
        leave_when_done();
    });
    app.exec();
    if (report)
        print_report();
    return 0;
}
