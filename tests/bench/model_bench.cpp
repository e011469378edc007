// The track table at scale: sorting 100,000 rows by a text column (target under 150 ms), the
// memory each typical record costs while the model holds 100,000 of them (target at most 1.5 KiB),
// and saving a store of 50,000 entries.
#include "core/playlist_model.h"
#include "core/playlist_store.h"
#include "tags/playlist_entries.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <random>

namespace {

using namespace vellora;

// A typical record: a path in a music library, eight core fields and three custom tags, each text
// its own allocation as in a record read from a file (the tag keys are the schema's own), left
// as reading leaves it.
TrackPtr typical_track(std::mt19937 &random, int i)
{
    const QString album = QStringLiteral("Album Title Number %1").arg(random() % 5000);
    auto track = std::make_shared<Track>(
        QStringLiteral("C:/Users/listener/Music/Some Artist/%1/%2 Song Title Here.flac")
            .arg(album)
            .arg(i % 20 + 1, 2, 10, QChar(u'0')),
        QStringLiteral("%1 Song Title Here.flac").arg(i % 20 + 1, 2, 10, QChar(u'0')));
    track->title = QStringLiteral("Song Title %1").arg(random() % 100000);
    track->artist = QStringLiteral("Some Artist %1").arg(random() % 3000);
    track->album = album;
    track->genre = QString::fromLatin1("Electronic");
    track->disc_number = QString::number(1);
    track->disc_total = QString::number(2);
    track->track_number = QString::number(i % 20 + 1);
    track->track_total = QString::number(20);
    track->duration_ms = 180000 + int(random() % 120000);
    track->sample_rate = 44100;
    track->bits_per_sample = 16;
    track->channels = 2;
    track->bitrate_bps = 1411200;
    track->codec = QString::fromLatin1("FLAC");
    track->set_tag_value(QStringLiteral("albumartist"), QString::fromLatin1("Various Artists"));
    track->set_tag_value(QStringLiteral("comment"), QString::fromLatin1("ripped from CD"));
    track->set_tag_value(RATING_WMP_KEY, int(random() % 6));
    share_common_texts(*track); // as reading a file or loading a stored entry leaves every record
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

// The heap in use, in every arena and in blocks mapped on their own.
std::size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Records built in memory: a typical record per track, every text its own allocation.
void BM_MemoryPerTrack(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = heap_in_use();
        PlaylistModel model;
        model.set_tracks(typical_tracks(count));
        state.counters["bytes_per_track"] = double(heap_in_use() - before) / count;
    }
}
BENCHMARK(BM_MemoryPerTrack)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Records as loading a playlist makes them: 300 files (FLAC, MP3, M4A) tagged with eight core
// fields and three custom tags, read as stored entries until the model holds `count` records.
void BM_MemoryPerReadTrack(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    std::mt19937 random(7);
    std::vector<Json> files;
    const char *fixtures[] = {"plain.flac", "plain.mp3", "plain.m4a"};
    for (int i = 0; i < 300; ++i) {
        const QString fixture = QString::fromLatin1(fixtures[i % 3]);
        const QString folder =
            dir.filePath(QStringLiteral("Some Artist %1/Album Title Number %2").arg(i % 30).arg(i / 12));
        QDir().mkpath(folder);
        const QString path =
            folder +
            QStringLiteral("/%1 Song Title Here%2").arg(i % 12 + 1, 2, 10, QChar(u'0')).arg(fixture.mid(5));
        QFile::copy(QStringLiteral(VELLORA_FIXTURES "/media/") + fixture, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Track track = from_path(path);
        const TrackPtr typical = typical_track(random, i);
        track.title = typical->title;
        track.artist = typical->artist;
        track.album = typical->album;
        track.genre = typical->genre;
        track.disc_number = typical->disc_number;
        track.disc_total = typical->disc_total;
        track.track_number = typical->track_number;
        track.track_total = typical->track_total;
        track.custom_tags = typical->custom_tags;
        save_track_tags(track);
        files.push_back(track.path.toStdString());
    }
    std::vector<Json> entries;
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        entries.push_back(files[std::size_t(i) % files.size()]);
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = heap_in_use();
        PlaylistModel model;
        model.set_tracks(read_playlist_entries(entries, nullptr).tracks);
        malloc_trim(0);
        state.counters["bytes_per_track"] = double(heap_in_use() - before) / count;
    }
}
BENCHMARK(BM_MemoryPerReadTrack)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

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
