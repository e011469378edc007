// Typing into the filter over a table of 100,000 tracks: each keystroke timed from the key to the
// repainted table (target: 30 ms at the 95th percentile, no keystroke over 50 ms), for queries
// typed one letter at a time. With VELLORA_BENCH_KEYS set, every keystroke's text, times and
// rows shown are listed on stderr. After a playlist loads the filter folds every track's texts ahead,
// a slice at a time; those slices and the first keystroke after them are timed on their own. A turn
// of the event loop is split into the GUI thread's CPU time, its wait for a processor, and what
// neither counts: on a virtual machine, mostly time its host took the processor away (the listing
// gives the machine's steal during each turn). The field, the filter and the table are the window's
// own classes, laid out as the window lays them out.
#include "core/playlist_model.h"
#include "ui/filter/track_filter.h"
#include "ui/table/spreadsheet_table_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

namespace {

using namespace vellora;
using namespace Qt::StringLiterals;

const int ROWS = qEnvironmentVariableIntValue("VELLORA_BENCH_ROWS") > 0
                     ? qEnvironmentVariableIntValue("VELLORA_BENCH_ROWS")
                     : 100'000;

std::vector<TrackPtr> make_tracks()
{
    const QStringList artists = {u"The Beatles"_s, u"Beyoncé"_s,   u"カタオカ"_s,  u"ｶﾀｷﾞﾘ"_s,
                                 u"ひらた"_s,      u"Sigur Rós"_s, u"Live Wire"_s, u"Miles Davis"_s};
    std::mt19937 random(7);
    std::vector<TrackPtr> tracks;
    tracks.reserve(size_t(ROWS));
    for (int i = 0; i < ROWS; ++i) {
        const QString artist = artists[int(random() % artists.size())] + u' ' + QString::number(i % 500);
        auto track =
            std::make_shared<Track>(u"/music/%1/%2 Song %3.flac"_s.arg(artist).arg(i % 20 + 1).arg(i),
                                    u"%1 Song %2.flac"_s.arg(i % 20 + 1).arg(i));
        track->title = (i % 11 == 0 ? u"Song %1 (Live)"_s : u"Song %1"_s).arg(i);
        track->artist = artist;
        if (i % 13 != 0)
            track->album = u"Album %1"_s.arg(i / 12);
        track->genre = i % 3 ? u"Rock"_s : u"ジャズ"_s;
        track->track_number = u"%1"_s.arg(i % 20 + 1, 2, 10, QChar(u'0'));
        track->set_tag_value(u"year"_s, QString::number(1960 + int(random() % 60)));
        track->set_tag_value(u"rating wmp"_s, int(random() % 6));
        track->duration_ms = 120000 + qint64(random() % 300000);
        track->bitrate_bps = 900000;
        track->sample_rate = 44100;
        track->codec = u"FLAC"_s;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

struct FilterWindow
{
    FilterWindow()
    {
        table.setModel(&model);
        table.verticalHeader()->setDefaultSectionSize(29);
        table.verticalHeader()->hide();
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(filter.field());
        layout->addWidget(&table);
        layout->addWidget(filter.count_label());
        model.set_tracks(make_tracks());
        window.resize(1400, 900);
        QObject::connect(&filter, &TrackFilter::shownRowsChanged, [this] { ++row_changes; });
        table.viewport()->installEventFilter(&table_paints);
        window.show();
        settle();
    }
    static void settle() { QCoreApplication::processEvents(); }
    QLineEdit &field() { return *filter.field(); }
    // One keystroke, its filtering and the paint of the window that follows, in wall-clock
    // milliseconds; the GUI thread's own CPU time goes to `cpu_ms` (on a machine shared with other
    // work the two differ by the time the thread waited for a core). The table is painted as the
    // window paints it, once, from the update its changed rows asked for; a keystroke that changes
    // no row paints the field alone. Should a keystroke that changed the rows shown not have
    // painted the table, it is painted here and that time counted too.
    double keystroke_ms(const std::function<void()> &key, double *cpu_ms = nullptr,
                        double *process_cpu_ms = nullptr, double *waiting_ms = nullptr)
    {
        QElapsedTimer timer;
        const double cpu_start = thread_cpu_ms(), process_start = process_cpu();
        const double waiting_start = waiting_ms ? thread_waiting_ms() : 0;
        const int changes_before = row_changes, paints_before = table_paints.count;
        timer.start();
        key();
        QCoreApplication::processEvents();
        if (row_changes != changes_before && table_paints.count == paints_before)
            table.viewport()->repaint();
        if (cpu_ms)
            *cpu_ms = thread_cpu_ms() - cpu_start;
        if (process_cpu_ms)
            *process_cpu_ms = process_cpu() - process_start;
        if (waiting_ms)
            *waiting_ms = thread_waiting_ms() - waiting_start;
        return double(timer.nsecsElapsed()) / 1e6;
    }
    // One turn of the event loop with nothing typed, timed as a keystroke. A turn that found nothing
    // to do is followed by a millisecond's sleep: a real event loop sleeps until an event comes, and
    // spinning here would keep a processor busy that the folding thread and the machine's host
    // count on (a virtual machine that keeps both its processors busy has them taken away by its
    // host for ~100 ms at a time).
    double idle_turn_ms(double *cpu_ms = nullptr, double *waiting_ms = nullptr)
    {
        const double ms = keystroke_ms([] {}, cpu_ms, nullptr, waiting_ms);
        if (ms < 0.5)
            QThread::msleep(1);
        return ms;
    }
    // How long the calling thread has been ready to run while another ran on its processor (the
    // kernel's run-queue wait; 0 where the kernel does not say). Neither this nor the thread's CPU
    // time counts time the host of a virtual machine took the processor away.
    static double thread_waiting_ms()
    {
        std::FILE *file = std::fopen("/proc/thread-self/schedstat", "r");
        unsigned long long running = 0, waiting = 0;
        const bool read = file && std::fscanf(file, "%llu %llu", &running, &waiting) == 2;
        if (file)
            std::fclose(file);
        return read ? double(waiting) / 1e6 : 0;
    }
    // Time the host took the machine's processors away, summed over them (0 where not known).
    static double stolen_ms()
    {
        std::FILE *file = std::fopen("/proc/stat", "r");
        unsigned long long v[8] = {};
        const bool read = file && std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0],
                                              &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) == 8;
        if (file)
            std::fclose(file);
        return read ? double(v[7]) * 1000.0 / double(sysconf(_SC_CLK_TCK)) : 0;
    }
    static double thread_cpu_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }
    // Every thread's CPU time: the GUI thread's and that of a thread it shares a keystroke with.
    static double process_cpu() { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }
    static double clock_ms(clockid_t clock)
    {
        timespec now{};
        clock_gettime(clock, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    void clear()
    {
        field().clear();
        QCoreApplication::processEvents();
    }

    // Counts the paints of the table's rows.
    struct PaintCounter : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
        int count = 0;
    };

    PaintCounter table_paints;
    int row_changes = 0;
    QWidget window;
    PlaylistModel model;
    SpreadsheetTableView table{&window};
    TrackFilter filter{model, table};
};

std::unique_ptr<FilterWindow> g_window;

FilterWindow &filter_window()
{
    if (!g_window)
        g_window = std::make_unique<FilterWindow>();
    return *g_window;
}

// A key that types one character, whatever its script (QTest::keyClicks takes Latin-1 only).
void type_character(QWidget *widget, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
}

// Bytes the heap hands out now, over every thread's arena.
size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Types the query one character at a time, then clears the field (not timed).
void BM_TypeQuery(benchmark::State &state, const QString &query)
{
    FilterWindow &w = filter_window();
    w.clear();
    while (w.filter.folding()) // every row folded first: typing right after a load is timed below
        QCoreApplication::processEvents();
    w.clear();
    std::vector<double> times, cpu_times, process_times;
    const bool list_keys = qEnvironmentVariableIsSet("VELLORA_BENCH_KEYS");
    for (auto _ : state) {
        for (const QChar c : query) {
            double cpu = 0, process = 0;
            times.push_back(w.keystroke_ms([&] { type_character(&w.field(), c); }, &cpu, &process));
            cpu_times.push_back(cpu);
            process_times.push_back(process);
            if (list_keys)
                fprintf(stderr, "%s\t%.1f ms\t%.1f ms CPU\t%.1f ms process CPU\t%d shown\n",
                        qPrintable(w.field().text()), times.back(), cpu, process, w.filter.shown_count());
        }
        state.PauseTiming();
        state.counters["shown"] = w.filter.shown_count();
        w.clear();
        state.ResumeTiming();
    }
    state.counters["keystroke_p50_ms"] = percentile(times, 0.5);
    state.counters["keystroke_p95_ms"] = percentile(times, 0.95);
    state.counters["keystroke_max_ms"] = percentile(times, 1.0);
    state.counters["keystroke_cpu_p95_ms"] = percentile(cpu_times, 0.95);
    state.counters["keystroke_cpu_max_ms"] = percentile(cpu_times, 1.0);
    state.counters["keystroke_process_cpu_p95_ms"] = percentile(process_times, 0.95);
}
BENCHMARK_CAPTURE(BM_TypeQuery, beatles, u"beatles"_s)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TypeQuery, artist_kana, u"artist:ｶﾀ"_s)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TypeQuery, rating_not_live, u"rating>=4 -live"_s)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_TypeQuery, years_or_missing, u"year:1990..1999 | missing:album"_s)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Esc in the field: every hidden row shown again.
void BM_ClearWithEscape(benchmark::State &state)
{
    FilterWindow &w = filter_window();
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        QTest::keyClicks(&w.field(), u"beatles"_s);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        times.push_back(w.keystroke_ms([&] { QTest::keyClick(&w.field(), Qt::Key_Escape); }));
    }
    state.counters["keystroke_max_ms"] = percentile(times, 1.0);
}
BENCHMARK(BM_ClearWithEscape)->Unit(benchmark::kMillisecond)->Iterations(5);

// A playlist loads; the filter folds its tracks' texts ahead, a slice per turn of the event loop,
// then the first letter is typed. Timed: the longest turn of the event loop while folding (what a
// key or a paint waits for at most meanwhile) and the first keystroke once folding is done.
void BM_FirstKeystrokeAfterLoad(benchmark::State &state)
{
    FilterWindow &w = filter_window();
    std::vector<double> times, turns, turn_cpu, turn_busy;
    QElapsedTimer whole;
    whole.start();
    const double stolen_start = FilterWindow::stolen_ms();
    for (auto _ : state) {
        state.PauseTiming();
        w.clear();
        w.model.set_tracks(std::vector<TrackPtr>(w.model.tracks()));
        state.ResumeTiming();
        while (w.filter.folding()) {
            double cpu = 0, waiting = 0;
            turns.push_back(w.idle_turn_ms(&cpu, &waiting));
            turn_cpu.push_back(cpu);
            turn_busy.push_back(cpu + waiting);
        }
        times.push_back(w.keystroke_ms([&] { QTest::keyClicks(&w.field(), u"b"_s); }));
    }
    state.counters["fold_turns"] = double(turns.size()) / double(state.iterations());
    state.counters["fold_turn_max_ms"] = percentile(turns, 1.0);
    state.counters["fold_turn_cpu_max_ms"] = percentile(turn_cpu, 1.0);
    state.counters["fold_turn_cpu_waiting_max_ms"] = percentile(turn_busy, 1.0);
    state.counters["stolen_ms_per_s"] =
        (FilterWindow::stolen_ms() - stolen_start) / (double(whole.elapsed()) / 1e3);
    state.counters["keystroke_max_ms"] = percentile(times, 1.0);
}
BENCHMARK(BM_FirstKeystrokeAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// A playlist loads and the first letters are typed at once, while the rows are still being folded
// on the folding thread. Timed: each keystroke, each turn of the event loop until every row is
// folded, and how long after the load the filter showed every matching row. The final rows shown
// must be those of a filter that had folded everything first.
void BM_TypingRightAfterLoad(benchmark::State &state)
{
    const bool list_turns = qEnvironmentVariableIsSet("VELLORA_BENCH_KEYS");
    FilterWindow &w = filter_window();
    w.clear();
    while (w.filter.folding())
        QCoreApplication::processEvents();
    QTest::keyClicks(&w.field(), u"bea"_s);
    QCoreApplication::processEvents();
    const int expected = w.filter.shown_count();
    w.clear();
    std::vector<double> keys, key_cpu, turns, turn_cpu, turn_busy, complete;
    QElapsedTimer whole;
    whole.start();
    const double stolen_start = FilterWindow::stolen_ms();
    for (auto _ : state) {
        state.PauseTiming();
        w.clear();
        while (w.filter.folding())
            QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer since_load;
        since_load.start();
        w.model.set_tracks(std::vector<TrackPtr>(w.model.tracks()));
        for (const QChar c : u"bea"_s) {
            double cpu = 0;
            keys.push_back(w.keystroke_ms([&] { type_character(&w.field(), c); }, &cpu));
            key_cpu.push_back(cpu);
        }
        while (w.filter.folding()) {
            double cpu = 0, waiting = 0;
            const double stolen_before = list_turns ? FilterWindow::stolen_ms() : 0;
            turns.push_back(w.idle_turn_ms(&cpu, &waiting));
            turn_cpu.push_back(cpu);
            turn_busy.push_back(cpu + waiting);
            if (list_turns && turns.back() >= 1)
                fprintf(
                    stderr,
                    "turn at %.1f ms\t%.1f ms\t%.1f ms CPU\t%.1f ms waiting\t%.0f ms stolen (all processors)"
                    "\t%d shown\n",
                    double(since_load.nsecsElapsed()) / 1e6, turns.back(), cpu, waiting,
                    FilterWindow::stolen_ms() - stolen_before, w.filter.shown_count());
        }
        complete.push_back(double(since_load.nsecsElapsed()) / 1e6);
        if (w.filter.shown_count() != expected)
            state.SkipWithError("the rows shown differ from those of a full fold");
    }
    state.counters["keystroke_max_ms"] = percentile(keys, 1.0);
    state.counters["keystroke_cpu_max_ms"] = percentile(key_cpu, 1.0);
    state.counters["fold_turn_max_ms"] = percentile(turns, 1.0);
    state.counters["fold_turn_cpu_max_ms"] = percentile(turn_cpu, 1.0);
    // CPU time and run-queue wait: the longest a turn would take if the host never took the
    // processor away.
    state.counters["fold_turn_cpu_waiting_max_ms"] = percentile(turn_busy, 1.0);
    state.counters["stolen_ms_per_s"] =
        (FilterWindow::stolen_ms() - stolen_start) / (double(whole.elapsed()) / 1e3);
    state.counters["all_shown_after_ms"] = percentile(complete, 0.5);
}
BENCHMARK(BM_TypingRightAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The filter's own memory per track: the heap in use before a second filter over the same table
// is made and after it has folded every row (its texts, numbers and per-row records).
void BM_CacheMemoryPerTrack(benchmark::State &state)
{
    FilterWindow &w = filter_window();
    w.clear();
    for (auto _ : state) {
        while (w.filter.folding())
            QCoreApplication::processEvents();
        malloc_trim(0);
        const size_t before = heap_in_use();
        auto second = std::make_unique<TrackFilter>(w.model, w.table);
        while (second->folding())
            QCoreApplication::processEvents();
        const size_t after = heap_in_use();
        state.counters["bytes_per_track"] = double(after - before) / double(w.model.tracks().size());
        second.reset();
    }
}
BENCHMARK(BM_CacheMemoryPerTrack)->Unit(benchmark::kMillisecond)->Iterations(1);

// Hiding every other row of the table and showing them again, as a keystroke that changes half
// the rows does, and one repaint of the table: the thread's own CPU time per call.
void BM_HideHalfTheRows(benchmark::State &state)
{
    FilterWindow &w = filter_window();
    w.clear();
    std::vector<int> rows;
    for (int row = 0; row < ROWS; row += 2)
        rows.push_back(row);
    double hide_cpu = 0, show_cpu = 0;
    for (auto _ : state) {
        double start = FilterWindow::thread_cpu_ms();
        w.table.set_rows_hidden(rows, true);
        hide_cpu += FilterWindow::thread_cpu_ms() - start;
        start = FilterWindow::thread_cpu_ms();
        w.table.set_rows_hidden(rows, false);
        show_cpu += FilterWindow::thread_cpu_ms() - start;
    }
    const double n = double(state.iterations());
    const double start = FilterWindow::thread_cpu_ms();
    for (int k = 0; k < 10; ++k)
        w.table.viewport()->repaint();
    state.counters["repaint_cpu_ms"] = (FilterWindow::thread_cpu_ms() - start) / 10;
    state.counters["hide_cpu_ms"] = hide_cpu / n;
    state.counters["show_cpu_ms"] = show_cpu / n;
}
BENCHMARK(BM_HideHalfTheRows)->Unit(benchmark::kMillisecond)->Iterations(20);

// What folding one track costs, part by part, in the thread's own CPU time: the copy the folding
// thread is given, its numbers, and its folded text.
void BM_FoldParts(benchmark::State &state)
{
    FilterWindow &w = filter_window();
    const std::vector<TrackPtr> &tracks = w.model.tracks();
    const QStringList keys = default_search_keys();
    const double n = double(tracks.size());
    double copy_ns = 0, numbers_ns = 0, text_ns = 0;
    for (auto _ : state) {
        double start = FilterWindow::thread_cpu_ms();
        std::vector<Track> copies;
        copies.reserve(tracks.size());
        for (const TrackPtr &track : tracks)
            copies.push_back(*track);
        copy_ns = (FilterWindow::thread_cpu_ms() - start) * 1e6 / n;
        start = FilterWindow::thread_cpu_ms();
        double sum = 0;
        for (const TrackPtr &track : tracks)
            sum += TrackNumbers::of(*track).values[0];
        numbers_ns = (FilterWindow::thread_cpu_ms() - start) * 1e6 / n;
        benchmark::DoNotOptimize(sum);
        start = FilterWindow::thread_cpu_ms();
        for (const TrackPtr &track : tracks)
            benchmark::DoNotOptimize(folded_search_text(*track, keys));
        text_ns = (FilterWindow::thread_cpu_ms() - start) * 1e6 / n;
    }
    state.counters["copy_cpu_ns"] = copy_ns;
    state.counters["numbers_cpu_ns"] = numbers_ns;
    state.counters["folded_text_cpu_ns"] = text_ns;
}
BENCHMARK(BM_FoldParts)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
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
