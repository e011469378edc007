// The tag cache's own costs at 100,000 tracks, and the same work through SQLite for comparison:
// loading everything at start, taking every record out, writing everything, and bytes per track on
// disk. The records are those of a real tagged file under 100,000 paths like a music folder's.
#include "tags/tag_cache.h"
#include "tags/tag_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

constexpr int COUNT = 100'000;

// For example, i = 12345 gives "Artist 12/Album 123/46 Track title number 12345.flac": 1,000 paths
// per artist and 100 per album, and the trailing number keeps every path distinct.
QString path_of(int i)
{
    return u"/home/someone/Music/Artist %1/Album %2/%3 Track title number %4.flac"_s.arg(i / 1000)
        .arg(i / 100)
        .arg(i % 100 + 1, 2, 10, QChar(u'0'))
        .arg(i);
}

// Copies every tag of the typical record and changes only its path and file name.
Track record_for(const Track &typical, const QString &path)
{
    Track track = typical;
    track.path = path;
    track.filename = file_name_of_resolved(path);
    return track;
}

// A folder with a saved cache of COUNT entries.
struct Filled
{
    Filled()
    {
        // The fixture is read once; every entry gets its tags, and only the stamp's first two
        // values differ from entry to entry.
        const Track typical = from_path(QStringLiteral(VELLORA_FIXTURES "/media/id3v24.mp3"));
        TagCache cache(dir.path());
        for (int i = 0; i < COUNT; ++i)
            cache.store(path_of(i),
                        FileStamp{4000 + i, 1'700'000'000'123'456'789LL + i, 1'700'000'000'987'654'321LL},
                        record_for(typical, path_of(i)));
        // Writes the file that the load benchmarks open.
        cache.save();
    }
    QTemporaryDir dir;
};

Filled &filled()
{
    // A static local, so the 100,000 entries are built and saved once per process and shared by
    // every benchmark that calls this.
    static Filled instance;
    return instance;
}

void BM_CacheLoad(benchmark::State &state)
{
    filled(); // made once, outside the timing
    for (auto _ : state) {
        TagCache cache(filled().dir.path());
        // A new cache each round, so every load starts from an empty cache.
        benchmark::DoNotOptimize(cache.load());
    }
    // The saved file's size divided by COUNT, taken after the timed loop.
    state.counters["bytes_per_track"] =
        double(QFileInfo(TagCache(filled().dir.path()).file_path()).size()) / COUNT;
}
BENCHMARK(BM_CacheLoad)->Unit(benchmark::kMillisecond);

void BM_CacheTakeEveryRecord(benchmark::State &state)
{
    TagCache cache(filled().dir.path());
    // Loaded outside the timing, so the loop times only the lookups.
    cache.load();
    for (auto _ : state) {
        for (int i = 0; i < COUNT; ++i)
            benchmark::DoNotOptimize(cache.find_unchecked(path_of(i)));
    }
}
BENCHMARK(BM_CacheTakeEveryRecord)->Unit(benchmark::kMillisecond);

void BM_CacheSave(benchmark::State &state)
{
    TagCache cache(filled().dir.path());
    cache.load();
    const Track extra(u"/x.flac"_s, u"x.flac"_s);
    int round = 0;
    for (auto _ : state) {
        // The stamp's first value grows every round, so each save finds a changed entry under the
        // same path.
        cache.store(u"/x.flac"_s, FileStamp{round++, 0, 0}, extra); // something to write
        cache.save();
    }
}
BENCHMARK(BM_CacheSave)->Unit(benchmark::kMillisecond);

// The same entries in SQLite: one table keyed by path, the encoded entry as a blob.
struct SqliteFilled
{
    SqliteFilled()
    {
        path = dir.filePath(u"tags.sqlite"_s).toStdString();
        sqlite3 *db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // WITHOUT ROWID keeps each row in the primary key's own tree, keyed by path.
        sqlite3_exec(
            db,
            "PRAGMA journal_mode=WAL; CREATE TABLE entries(key TEXT PRIMARY KEY, value BLOB) WITHOUT ROWID;",
            nullptr, nullptr, nullptr);
        // Values come from the saved tag cache and are encoded as TagCache does, so both stores
        // hold the same bytes.
        TagCache cache(filled().dir.path());
        cache.load();
        // A single transaction around all inserts; otherwise each insert would commit by itself.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO entries VALUES(?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < COUNT; ++i) {
            const QString key = path_of(i);
            const QByteArray utf8 = key.toUtf8();
            const QByteArray value = TagCache::encode(key, *cache.find_unchecked(key));
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since both arrays go away at the end
            // of each iteration.
            sqlite3_bind_text(insert, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // The truncating checkpoint moves the WAL into the main file and empties it, so the file
        // size measured later covers every row.
        sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    QTemporaryDir dir;
    std::string path;
};

void BM_SqliteLoad(benchmark::State &state)
{
    // A separate static from the one in BM_SqliteTakeEveryRecord, so each of the two benchmarks
    // builds its own database.
    static SqliteFilled db_files;
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open(db_files.path.c_str(), &db);
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, value FROM entries", -1, &select, nullptr);
        // Rows are kept as their encoded blobs, not decoded; reserving COUNT slots avoids
        // rehashing while filling.
        QHash<QString, QByteArray> entries;
        entries.reserve(COUNT);
        while (sqlite3_step(select) == SQLITE_ROW) {
            entries.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)),
                                             sqlite3_column_bytes(select, 0)),
                           QByteArray(static_cast<const char *>(sqlite3_column_blob(select, 1)),
                                      sqlite3_column_bytes(select, 1)));
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        benchmark::DoNotOptimize(entries);
    }
    state.counters["bytes_per_track"] =
        double(QFileInfo(QString::fromStdString(db_files.path)).size()) / COUNT;
}
BENCHMARK(BM_SqliteLoad)->Unit(benchmark::kMillisecond);

// Looking each path up as start-up would if the entries stayed in the database.
void BM_SqliteTakeEveryRecord(benchmark::State &state)
{
    static SqliteFilled db_files;
    sqlite3 *db = nullptr;
    sqlite3_open(db_files.path.c_str(), &db);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = ?", -1, &select, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < COUNT; ++i) {
            const QString key = path_of(i);
            const QByteArray utf8 = key.toUtf8();
            // SQLITE_STATIC is enough here because utf8 outlives the step and reset that use it.
            sqlite3_bind_text(select, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
            if (sqlite3_step(select) == SQLITE_ROW)
                benchmark::DoNotOptimize(TagCache::decode(
                    key, QByteArray(static_cast<const char *>(sqlite3_column_blob(select, 0)),
                                    sqlite3_column_bytes(select, 0))));
            // Resets the statement so it can run again with the next key bound.
            sqlite3_reset(select);
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteTakeEveryRecord)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
