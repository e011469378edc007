// Edits over many cells in the real window: Ctrl+Enter, paste and Delete over one column of
// 10,000 rows in Edit Mode (target under 300 ms each, the repaint that follows included), the
// store saves each edit group starts (target: one), and the time that one save takes.
#include "core/playlist_model.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/edit_mode.h"
#include "ui/window/main_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <numeric>

namespace {

using namespace vellora;
using namespace Qt::StringLiterals;

// VELLORA_BENCH_ROWS sets another size (the quadratic cost of older builds needs a small one).
const int ROWS = qEnvironmentVariableIntValue("VELLORA_BENCH_ROWS") > 0
                     ? qEnvironmentVariableIntValue("VELLORA_BENCH_ROWS")
                     : 10'000;

// A window in Edit Mode holding ROWS tracks, shown offscreen, with the title column selected.
struct EditingWindow
{
    EditingWindow()
    {
        std::vector<TrackPtr> tracks;
        for (int i = 0; i < ROWS; ++i) {
            auto track =
                std::make_shared<Track>(u"/music/Artist/Album %1/%2 Song.flac"_s.arg(i / 20).arg(i % 20 + 1),
                                        u"%1 Song.flac"_s.arg(i % 20 + 1));
            track->title = u"Song %1"_s.arg(i);
            track->artist = u"Artist %1"_s.arg(i % 300);
            track->album = u"Album %1"_s.arg(i / 20);
            tracks.push_back(std::move(track));
        }
        window.model().set_tracks(std::move(tracks));
        window.show();
        window.editing().set_enabled(true, false);
        title = *window.model().column_for_key(u"title"_s);
        settle();
    }

    SpreadsheetTableView &table() { return window.table(); }
    PlaylistModel &model() { return window.model(); }

    void select_column()
    {
        table().setCurrentIndex(model().index(0, title));
        table().selectionModel()->select(
            QItemSelection(model().index(0, title), model().index(ROWS - 1, title)),
            QItemSelectionModel::ClearAndSelect);
    }
    // Runs what is pending (the repaint), without waiting for timers.
    static void settle() { QCoreApplication::processEvents(); }
    // Waits until every playlist save that changes scheduled has run.
    void wait_for_save()
    {
        for (int seen = -1; seen != window.store().save_count();) {
            seen = window.store().save_count();
            QTest::qWait(300);
        }
    }

    QTemporaryDir dir;
    QSettings settings{dir.filePath(u"settings.ini"_s), QSettings::IniFormat};
    MainWindow window{&settings};
    int title = 0;
};

std::unique_ptr<EditingWindow> g_window; // made on first use, gone before the application

EditingWindow &editing_window()
{
    if (!g_window)
        g_window = std::make_unique<EditingWindow>();
    return *g_window;
}

// Runs `edit` once per iteration after `prepare`, timing the edit and the repaint that follows,
// then counts the store saves the edit group started.
template <typename Prepare, typename Edit> void run_edit(benchmark::State &state, Prepare prepare, Edit edit)
{
    EditingWindow &w = editing_window();
    static int round = 0; // a new value every time, so every edit changes every cell
    int saves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(w, ++round);
        w.select_column();
        w.wait_for_save();
        const int before = w.window.store().save_count();
        state.ResumeTiming();
        edit(w);
        EditingWindow::settle();
        state.PauseTiming();
        w.wait_for_save();
        saves += w.window.store().save_count() - before;
        state.ResumeTiming();
    }
    state.counters["store_saves_per_edit"] = double(saves) / double(state.iterations());
}

void BM_CtrlEnterFill(benchmark::State &state)
{
    run_edit(
        state, [](EditingWindow &w, int i) { w.model().tracks()[0]->title = u"Filled %1"_s.arg(i); },
        [](EditingWindow &w) { QTest::keyClick(&w.table(), Qt::Key_Return, Qt::ControlModifier); });
}
BENCHMARK(BM_CtrlEnterFill)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PasteLines(benchmark::State &state)
{
    run_edit(
        state,
        [](EditingWindow &, int i) {
            QStringList lines;
            for (int row = 0; row < ROWS; ++row)
                lines << u"Pasted %1 %2"_s.arg(i).arg(row);
            QApplication::clipboard()->setText(lines.join(u'\n'));
        },
        [](EditingWindow &w) { QTest::keyClick(&w.table(), Qt::Key_V, Qt::ControlModifier); });
}
BENCHMARK(BM_PasteLines)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PasteOneValue(benchmark::State &state)
{
    run_edit(
        state, [](EditingWindow &, int i) { QApplication::clipboard()->setText(u"One value %1"_s.arg(i)); },
        [](EditingWindow &w) { QTest::keyClick(&w.table(), Qt::Key_V, Qt::ControlModifier); });
}
BENCHMARK(BM_PasteOneValue)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Delete(benchmark::State &state)
{
    run_edit(
        state,
        [](EditingWindow &w, int i) {
            QList<int> rows(ROWS);
            std::iota(rows.begin(), rows.end(), 0);
            w.model().apply_bulk_values(rows, {{u"title"_s, u"Title %1"_s.arg(i)}});
        },
        [](EditingWindow &w) { QTest::keyClick(&w.table(), Qt::Key_Delete); });
}
BENCHMARK(BM_Delete)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UndoFill(benchmark::State &state)
{
    run_edit(
        state,
        [](EditingWindow &w, int i) {
            w.model().tracks()[0]->title = u"Undone %1"_s.arg(i);
            w.select_column();
            QTest::keyClick(&w.table(), Qt::Key_Return, Qt::ControlModifier);
        },
        [](EditingWindow &w) { w.window.editing().undo(); });
}
BENCHMARK(BM_UndoFill)->Unit(benchmark::kMillisecond)->Iterations(5);

// The one save an edit group starts: the active playlist's entries and the whole store written.
void BM_SavePlaylistOf10k(benchmark::State &state)
{
    EditingWindow &w = editing_window();
    for (auto _ : state)
        w.window.save_active_playlist();
}
BENCHMARK(BM_SavePlaylistOf10k)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // Private settings and data, offscreen unless a display is asked for.
    QTemporaryDir sandbox;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = sandbox.path() + u'/' + QLatin1StringView(name);
        QDir().mkpath(folder);
        qputenv(name, folder.toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"Kestrelwood Consulting"_s);
    QCoreApplication::setApplicationName(u"Vellora"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window.reset();
    return 0;
}
