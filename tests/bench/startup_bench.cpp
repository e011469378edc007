// Start-up with a large active playlist, timed as a whole command: the program's own start (style,
// window, store) with the window shown at once, the playlist read behind the progress dialog, and
// the process leaving as soon as the filled table has been painted. Also prints, with --report, how
// long that took inside the process and the longest time the event loop went without turning
// while the playlist loaded (and when that longest wait ended), the CPU time spent until then, and
// the heap the loaded tag cache and the filled table take per row. With --check it stays until the files
// behind a table filled from the tag cache have all been looked at, and reports when that was done too. The
// window is closed at the end, which writes the tag cache (remove DATA_DIR/XDG_CACHE_HOME for a start with a
// cold cache).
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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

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
    const long long heap_before_load = heap_in_use(); // the tag cache is loaded by now
    window.show();

    // A timer that should turn every 10 ms: the longest wait between two turns is how long the
    // event loop stood still.
    qint64 last_turn = clock.elapsed();
    qint64 longest_stall = 0, longest_stall_end = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - last_turn > longest_stall) {
            longest_stall = now - last_turn;
            longest_stall_end = now;
        }
        last_turn = now;
    });
    heartbeat.start(10);
    qint64 filled_at = -1, checked_at = -1, stall_until_filled = 0, stall_until_filled_end = 0;
    long long heap_when_filled = 0, heap_when_checked = 0, cpu_when_filled = 0;
    const auto leave_when_done = [&] {
        if (filled_at >= 0 && (!check || checked_at >= 0))
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    };
    QObject::connect(&window.model(), &PlaylistModel::tracksChanged, [&] {
        if (window.model().rowCount() == 0 || filled_at >= 0)
            return;
        window.table().viewport()->repaint();
        // Answering input: the first turn of the event loop after the filled table was painted.
        QTimer::singleShot(0, &app, [&] {
            filled_at = clock.elapsed();
            heap_when_filled = heap_in_use();
            cpu_when_filled = process_cpu_ms();
            stall_until_filled = longest_stall;
            stall_until_filled_end = longest_stall_end;
            longest_stall = 0;
            leave_when_done();
        });
    });
    QObject::connect(&window.track_check(), &TrackCheck::checkFinished, [&] {
        if (filled_at < 0 && window.model().rowCount() == 0)
            return;
        checked_at = clock.elapsed();
        heap_when_checked = heap_in_use();
        leave_when_done();
    });
    app.exec();
    if (report)
        std::fprintf(
            stderr,
            "filled table after %lld ms (%lld ms CPU), %d rows, event loop still for at most %lld ms (ending "
            "at %lld ms)\n",
            static_cast<long long>(filled_at), cpu_when_filled, window.model().rowCount(),
            static_cast<long long>(stall_until_filled), static_cast<long long>(stall_until_filled_end));
    if (report) {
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
    }
    if (check)
        std::fprintf(
            stderr,
            "files checked after %lld ms, event loop still for at most %lld ms meanwhile (ending at %lld "
            "ms)\n",
            static_cast<long long>(checked_at), static_cast<long long>(longest_stall),
            static_cast<long long>(longest_stall_end));
    QElapsedTimer closing;
    closing.start();
    window.close();
    if (report)
        std::fprintf(stderr, "closed (tag cache written) in %lld ms\n",
                     static_cast<long long>(closing.elapsed()));
    return 0;
}
