// Adding a folder as the window does, without the window: the folder walked, its CUE sheets
// expanded, everything ordered, then every audio file read on worker threads while this thread
// takes the progress reports. Prints the number of tracks; with --report, also how long the walk
// and the reading took and the longest gap between two progress reports (the window's dialog
// moves at each report). To compare as a whole command with `bare_taglib read DIR`.
//   vellora_bench_add_folder [--report] DIR
#include "tags/cue_sheet.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool report = argc == 3 && std::strcmp(argv[1], "--report") == 0;
    if (argc != 2 && !report)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);

    QElapsedTimer clock;
    clock.start();
    qint64 first_report = -1;
    qint64 last_report = 0;
    qint64 longest_gap = 0;
    int reports = 0;
    const vellora::MusicExpansion expansion =
        vellora::expand_music_paths({folder}, {}, [&](qsizetype, qsizetype count, const QString &) {
            const qint64 now = clock.elapsed();
            if (first_report < 0 && count > 0)
                first_report = now; // the walk is over: reading starts
            if (reports > 0)
                longest_gap = std::max(longest_gap, now - last_report);
            last_report = now;
            ++reports;
            return true;
        });
    const qint64 total = clock.elapsed();
    std::printf("%zu\n", expansion.tracks.size());
    if (report)
        std::fprintf(
            stderr, "walk and order: %lld ms, reading: %lld ms, progress reports: %d, longest gap: %lld ms\n",
            static_cast<long long>(first_report), static_cast<long long>(total - first_report), reports,
            static_cast<long long>(std::max(longest_gap, total - last_report)));
    return 0;
}
