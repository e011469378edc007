// Saving tags: save_track_tags over the files of a folder against a bare TagLib save loop
// (bare_taglib save); prints the milliseconds of the save loop. Usage: vellora_bench_save DIR
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"

#include <QCoreApplication>
#include <QDirIterator>

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    std::vector<vellora::Track> tracks;
    QDirIterator it(QString::fromLocal8Bit(argv[1]), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        tracks.push_back(vellora::from_path(it.next()));
    // Only the saves are timed: every one opens, writes and saves its file.
    const auto start = std::chrono::steady_clock::now();
    for (vellora::Track &track : tracks) {
        track.title = QStringLiteral("Bench title");
        vellora::save_track_tags(track);
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%lld\n", static_cast<long long>(ms.count()));
    return 0;
}
