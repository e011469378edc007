// User patterns at scale: each keystroke of a pattern typed into the preview of 10,000 rows (tags
// from file names, and names from tags with collision checks; target at most 200 ms each, the
// repaint of the shown dialog included), and renaming 1,000 files with their LRC sidecars into
// folders by a pattern (target at most 2 s).
#include "core/batch_rename.h"
#include "core/name_patterns.h"
#include "ui/tagging/custom_pattern_dialog.h"
#include "ui/tagging/tags_from_name_dialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>

namespace {

using namespace vellora;
using namespace Qt::StringLiterals;

constexpr int PREVIEW_ROWS = 10'000;
constexpr int RENAMED_FILES = 1'000;

std::vector<TrackPtr> library(const QString &root, int count)
{
    std::vector<TrackPtr> tracks;
    tracks.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString name =
            u"%1 - Artist %2 - Song %3.flac"_s.arg(i % 20 + 1, 2, 10, QChar(u'0')).arg(i % 300).arg(i);
        auto track = std::make_shared<Track>(root + u"/Album %1/"_s.arg(i / 20) + name, name);
        track->title = u"Song %1"_s.arg(i);
        track->artist = u"Artist %1"_s.arg(i % 300);
        track->album = u"Album %1"_s.arg(i / 20);
        track->track_number = QString::number(i % 20 + 1);
        tracks.push_back(std::move(track));
    }
    return tracks;
}

// Every prefix of the pattern, as typing it gives them (most are not usable until the end).
QStringList keystrokes(const QString &pattern)
{
    QStringList typed;
    for (qsizetype n = 1; n <= pattern.size(); ++n)
        typed << pattern.left(n);
    return typed;
}

template <typename Dialog> void type_into(benchmark::State &state, Dialog &dialog, const QString &pattern)
{
    dialog.show();
    QCoreApplication::processEvents();
    const QStringList typed = keystrokes(pattern);
    qint64 slowest_ns = 0;
    double slowest_cpu_ms = 0;
    qsizetype k = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::clock_t cpu = std::clock();
        dialog.set_pattern(typed[k % typed.size()]);
        dialog.repaint(); // the preview drawn, as the user sees it
        QCoreApplication::processEvents();
        slowest_ns = std::max(slowest_ns, timer.nsecsElapsed());
        slowest_cpu_ms = std::max(slowest_cpu_ms, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC);
        ++k;
    }
    // On a machine shared with other work the wall time waits for the CPU; the CPU time does not.
    state.counters["slowest_ms"] = double(slowest_ns) / 1e6;
    state.counters["slowest_cpu_ms"] = slowest_cpu_ms;
    state.counters["rows"] = PREVIEW_ROWS;
}

void BM_TagsFromNamePreviewKeystroke(benchmark::State &state)
{
    std::vector<PatternRow> rows;
    int row = 0;
    for (TrackPtr &track : library(u"/music"_s, PREVIEW_ROWS))
        rows.push_back({row++, std::move(track)});
    TagsFromNameDialog dialog(std::move(rows), u"%title%"_s);
    type_into(state, dialog, u"%album%/%track% - %artist% - %title%"_s);
}
BENCHMARK(BM_TagsFromNamePreviewKeystroke)->Unit(benchmark::kMillisecond)->Iterations(36);

void BM_CustomPatternPreviewKeystroke(benchmark::State &state)
{
    CustomPatternDialog dialog(library(u"/music"_s, PREVIEW_ROWS), {}, u"%title%"_s, {});
    type_into(state, dialog, u"%artist%/%album%/%track:2% %title%"_s);
}
BENCHMARK(BM_CustomPatternPreviewKeystroke)->Unit(benchmark::kMillisecond)->Iterations(34);

// The same typing over 10,000 files that are on disk (500 folders of 20, with their new names kept
// in those folders), so that every new name and sidecar is looked up on disk.
void BM_CustomPatternPreviewKeystrokeOnDisk(benchmark::State &state)
{
    QTemporaryDir dir;
    std::vector<TrackPtr> tracks = library(dir.path(), PREVIEW_ROWS);
    for (const TrackPtr &track : tracks) {
        const QString folder = QFileInfo(track->path).absolutePath();
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
        QFile(track->path).open(QIODevice::WriteOnly);
    }
    CustomPatternDialog dialog(std::move(tracks), {}, u"%title%"_s, {});
    type_into(state, dialog, u"%track:2% %artist% - %title%"_s);
}
BENCHMARK(BM_CustomPatternPreviewKeystrokeOnDisk)->Unit(benchmark::kMillisecond)->Iterations(28);

// Plans and makes the renames of 1,000 files, each with its sidecar, into new folders; the files
// are put back between iterations (not timed).
void BM_Rename1000FilesWithSidecars(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::vector<TrackPtr> tracks = library(dir.path(), RENAMED_FILES);
    for (const TrackPtr &track : tracks) {
        QDir().mkpath(QFileInfo(track->path).absolutePath());
        QFile audio(track->path);
        audio.open(QIODevice::WriteOnly);
        audio.write("audio");
        QFile lyrics(QFileInfo(track->path).absolutePath() + u'/' +
                     QFileInfo(track->path).completeBaseName() + u".lrc"_s);
        lyrics.open(QIODevice::WriteOnly);
        lyrics.write("[00:01.00]la");
    }
    const NameFromTagsPattern pattern(u"%artist%/%album%/%track:2% %title%"_s);
    std::vector<RenameInput> inputs;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        inputs.push_back({tracks[i].get(), qint64(i) + 1});
    for (auto _ : state) {
        const std::vector<RenamePlanRow> plan = plan_renames(inputs, pattern);
        if (plan_has_collision(plan)) {
            state.SkipWithError("the plan collides");
            break;
        }
        std::vector<FileMove> moves;
        for (const RenamePlanRow &row : plan)
            moves.push_back({row.from, row.to});
        const std::vector<FileMove> made = move_files_with_sidecars(moves);
        state.PauseTiming();
        move_files_with_sidecars(reversed_moves(made));
        state.ResumeTiming();
    }
    state.counters["files"] = RENAMED_FILES;
}
BENCHMARK(BM_Rename1000FilesWithSidecars)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
