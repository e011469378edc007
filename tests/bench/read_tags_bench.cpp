// Reading tags: from_path against a bare TagLib loop that opens each file and reads its
// properties and audio properties. Target: at least 0.7 times the bare loop's throughput.
#include "tags/platform_files.h"
#include "tags/tag_reader.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QStringList>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace {

// Lists the fixture audio files by extension, sorted by name, so both benchmarks read the same
// files in the same order; an empty folder leaves nothing to time.
QStringList fixture_files()
{
    QStringList files;
    const QDir dir(QStringLiteral(VELLORA_FIXTURES "/media"));
    for (const QString &name :
         dir.entryList({QStringLiteral("*.mp3"), QStringLiteral("*.flac"), QStringLiteral("*.m4a"),
                        QStringLiteral("*.ogg"), QStringLiteral("*.opus"), QStringLiteral("*.wav")},
                       QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

void BM_FromPath(benchmark::State &state)
{
    const QStringList files = fixture_files();
    for (auto _ : state) {
        for (const QString &path : files)
            benchmark::DoNotOptimize(vellora::from_path(path));
    }
    // One item per file per round, so the items-per-second figures of the two benchmarks compare
    // directly.
    state.SetItemsProcessed(state.iterations() * files.size());
}
BENCHMARK(BM_FromPath);

void BM_BareTagLib(benchmark::State &state)
{
    const QStringList files = fixture_files();
    for (auto _ : state) {
        for (const QString &path : files) {
            // The second argument asks TagLib to read audio properties as well, with average
            // accuracy.
            TagLib::FileRef ref(vellora::NativeFileName(path), true, TagLib::AudioProperties::Average);
            // A file TagLib could not open is skipped here but still counted as an item below.
            if (ref.isNull())
                continue;
            benchmark::DoNotOptimize(ref.file()->properties());
            benchmark::DoNotOptimize(ref.audioProperties()->lengthInMilliseconds());
        }
    }
    state.SetItemsProcessed(state.iterations() * files.size());
}
BENCHMARK(BM_BareTagLib);

} // namespace

BENCHMARK_MAIN();
