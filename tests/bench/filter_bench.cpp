// Typing into the filter over a table of 100,000 tracks: each keystroke timed from the key to the
// repainted table (target: 30 ms at the 95th percentile, no keystroke over 50 ms), for queries
// typed one letter at a time. After a playlist loads the filter folds every track's texts ahead,
// a slice at a time; those slices and the first keystroke after them are timed on their own. The field, the
// filter and the table are the window's own classes, laid out as the window lays them out.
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
#include <QVBoxLayout>

#include <algorithm>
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
        window.show();
        settle();
    }
    static void settle() { QCoreApplication::processEvents(); }
    QLineEdit &field() { return *filter.field(); }
    // One keystroke, its filtering and the repaint of the table that follows, in wall-clock
    // milliseconds; the GUI thread's own CPU time goes to `cpu_ms` (on a machine shared with other
    // work the two differ by the time the thread waited for a core).
    double keystroke_ms(const std::function<void()> &key, double *cpu_ms = nullptr)
    {
        QElapsedTimer timer;
        const double cpu_start = thread_cpu_ms();
        timer.start();
        key();
        QCoreApplication::processEvents();
        table.viewport()->repaint();
        if (cpu_ms)
            *cpu_ms = thread_cpu_ms() - cpu_start;
        return double(timer.nsecsElapsed()) / 1e6;
    }
    static double thread_cpu_ms()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    void clear()
    {
        field().clear();
        QCoreApplication::processEvents();
    }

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
    w.keystroke_ms([&] { type_character(&w.field(), query.front()); }); // folds what is not folded yet
    w.clear();
    std::vector<double> times, cpu_times;
    for (auto _ : state) {
        for (const QChar c : query) {
            double cpu = 0;
            times.push_back(w.keystroke_ms([&] { type_character(&w.field(), c); }, &cpu));
            cpu_times.push_back(cpu);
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
    std::vector<double> times, turns, turn_cpu;
    for (auto _ : state) {
        state.PauseTiming();
        w.clear();
        w.model.set_tracks(std::vector<TrackPtr>(w.model.tracks()));
        state.ResumeTiming();
        while (w.filter.folding()) {
            double cpu = 0;
            turns.push_back(w.keystroke_ms([] {}, &cpu));
            turn_cpu.push_back(cpu);
        }
        times.push_back(w.keystroke_ms([&] { QTest::keyClicks(&w.field(), u"b"_s); }));
    }
    state.counters["fold_turns"] = double(turns.size()) / double(state.iterations());
    state.counters["fold_turn_max_ms"] = percentile(turns, 1.0);
    state.counters["fold_turn_cpu_max_ms"] = percentile(turn_cpu, 1.0);
    state.counters["keystroke_max_ms"] = percentile(times, 1.0);
}
BENCHMARK(BM_FirstKeystrokeAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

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
