// The track table at scale: sorting 100,000 rows by a text column (target under 150 ms), the
// memory each typical record costs while the model holds it (target at most 1.5 KiB), and saving
// a store of 50,000 entries.
#include "core/playlist_model.h"
#include "core/playlist_store.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <malloc.h>
#include <random>

namespace {

using namespace vellora;

// A typical record: a path in a music library, eight core fields and three custom tags.
TrackPtr typical_track(std::mt19937 &random, int i)
{
    const QString album = QStringLiteral("Album Title Number %1").arg(random() % 5000);
    auto track = std::make_shared<Track>(QStringLiteral("C:/Users/listener/Music/Some Artist/%1/%2 Song Title Here.flac")
                                             .arg(album)
                                             .arg(i % 20 + 1, 2, 10, QChar(u'0')),
                                         QStringLiteral("%1 Song Title Here.flac").arg(i % 20 + 1, 2, 10, QChar(u'0')));
    track->title = QStringLiteral("Song Title %1").arg(random() % 100000);
    track->artist = QStringLiteral("Some Artist %1").arg(random() % 3000);
    track->album = album;
    track->genre = QStringLiteral("Electronic");
    track->disc_number = QStringLiteral("1");
    track->disc_total = QStringLiteral("2");
    track->track_number = QString::number(i % 20 + 1);
    track->track_total = QStringLiteral("20");
    track->duration_ms = 180000 + int(random() % 120000);
    track->sample_rate = 44100;
    track->bits_per_sample = 16;
    track->channels = 2;
    track->bitrate_bps = 1411200;
    track->codec = QStringLiteral("FLAC");
    track->set_tag_value(QStringLiteral("albumartist"), QStringLiteral("Various Artists"));
    track->set_tag_value(QStringLiteral("comment"), QStringLiteral("ripped from CD"));
    track->set_tag_value(RATING_WMP_KEY, int(random() % 6));
    return track;
}

std::vector<TrackPtr> typical_tracks(int count)
{
    std::mt19937 random(42);
    std::vector<TrackPtr> tracks;
    tracks.reserve(count);
    for (int i = 0; i < count; ++i)
        tracks.push_back(typical_track(random, i));
    return tracks;
}

void BM_SortByTitle(benchmark::State &state)
{
    const std::vector<TrackPtr> tracks = typical_tracks(int(state.range(0)));
    PlaylistModel model;
    const int title = *model.column_for_key(QStringLiteral("title"));
    for (auto _ : state) {
        state.PauseTiming();
        model.set_tracks(tracks);
        state.ResumeTiming();
        model.sort(title, Qt::AscendingOrder);
    }
}
BENCHMARK(BM_SortByTitle)->Arg(100'000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MemoryPerTrack(benchmark::State &state)
{
    constexpr int count = 20'000;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        PlaylistModel model;
        model.set_tracks(typical_tracks(count));
        const std::size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_track"] = double(after - before) / count;
    }
}
BENCHMARK(BM_MemoryPerTrack)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SaveStore50k(benchmark::State &state)
{
    QTemporaryDir dir;
    PlaylistStore store(dir.path());
    Json entries = Json::array();
    for (const TrackPtr &track : typical_tracks(50'000))
        entries.push_back(track->path.toStdString());
    store.playlists.set(QStringLiteral("Library"), entries);
    for (auto _ : state)
        store.save();
}
BENCHMARK(BM_SaveStore50k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
