// The tag cache gives what reading the file gives, or nothing: never a value of a file that has
// changed since, never a value out of a damaged file, never a half-written file.
#include "support/fixtures.h"
#include "tags/cue_sheet.h"
#include "tags/playlist_entries.h"
#include "tags/tag_cache.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <functional>
#include <thread>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

Json dict(const Track &track)
{
    return track.to_dict();
}

std::filesystem::path native(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Rewrites the file with `from` replaced by `to` (the same length: the size stays), then gives it
// back its old modification time, as a careless tool or a restored backup would.
void patch_keeping_size_and_time(const QString &path, const QByteArray &from, const QByteArray &to)
{
    // Equal lengths keep the file size, so after the time is put back neither size nor time shows
    // the change.
    ASSERT_EQ(from.size(), to.size());
    // The time is taken before writing, because the write itself moves it forward.
    const auto time = std::filesystem::last_write_time(native(path));
    QByteArray bytes = read_bytes(path);
    const qsizetype at = bytes.indexOf(from);
    // Stops here, printing the text it looked for, when the fixture does not hold it.
    ASSERT_GE(at, 0) << from.toStdString();
    bytes.replace(at, from.size(), to);
    QFile file(path);
    // ReadWrite does not truncate, which works only because the new bytes are exactly as long as
    // the old ones.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)); // in place: same inode
    file.write(bytes);
    file.close();
    // Set after close, since the write and close have already moved the time forward.
    std::filesystem::last_write_time(native(path), time);
}

// The same, but the new content arrives as another file renamed over the old one.
void replace_keeping_size_and_time(const QString &path, const QByteArray &from, const QByteArray &to)
{
    const auto time = std::filesystem::last_write_time(native(path));
    QByteArray bytes = read_bytes(path);
    bytes.replace(bytes.indexOf(from), from.size(), to);
    // The new file sits beside the old one, so the rename stays within one directory and puts a
    // different file, with its own inode, under the same path.
    const QString other = path + u".new"_s;
    write_bytes(other, bytes);
    // The old time is put on the new file before the rename, and the rename carries it over.
    std::filesystem::last_write_time(native(other), time);
    std::filesystem::rename(native(other), native(path));
}

// Each test gets its own FixtureCopies, and the cache folder lives inside it, so no cache outlives
// a test.
class TagCacheTest : public ::testing::Test
{
protected:
    QString cache_folder() const { return files.path(u"cache"_s); }

    FixtureCopies files;
};

TEST_F(TagCacheTest, EntriesComeBackAsTheyWereStored)
{
    TagCache cache(cache_folder());
    std::vector<Track> stored;
    // The fixtures cover several containers and one file name in Japanese script.
    for (const char *fixture :
         {"media/id3v24.mp3", "media/japanese.mp3", "media/picture.flac", "media/plain.m4a",
          "media/plain.opus", "media/id3.wav", "formats/夜明け.flac"}) {
        const QString path = files.copy(QString::fromUtf8(fixture));
        Track record = from_path(path);
        stored.push_back(record);
        // The stamp is taken from the copy as it is now, so a later find with a fresh stamp of the
        // same untouched file must hit.
        cache.store(path, *file_stamp(path), record);
    }
    // A record whose texts follow none of the usual patterns, with both kinds of custom tag.
    Track odd(u"/music/a.mp3"_s, u"other name.mp3"_s);
    odd.title = u"タイトル\n二行"_s;
    // A negative duration, a line break and Japanese text in the title are values the encoding
    // must carry unchanged.
    odd.duration_ms = -1;
    odd.custom_tags.set(u"comment"_s, u"x"_s);
    odd.custom_tags.set(RATING_WMP_KEY, 4);
    odd.cue_tags.set(u"REM DATE"_s, u"1999"_s);
    stored.push_back(odd);
    // The key path differs from the record's own path, and the stamp belongs to no real file; the
    // later find still hits, so find compares the given stamp and does not look at the disk.
    cache.store(u"/music/key.mp3"_s, FileStamp{1, 2, 3}, odd);
    ASSERT_TRUE(cache.save());

    // A second instance that has to load from disk shows the entries survived save and load, not
    // just memory.
    TagCache again(cache_folder());
    ASSERT_EQ(again.load(), TagCache::LoadResult::Loaded);
    ASSERT_EQ(again.size(), qsizetype(stored.size()));
    // `i + 1 < size` leaves out the last record, `odd`, whose path is not its key and has no file
    // to stamp.
    for (std::size_t i = 0; i + 1 < stored.size(); ++i) {
        const std::optional<Track> found = again.find(stored[i].path, *file_stamp(stored[i].path));
        ASSERT_TRUE(found) << stored[i].path.toStdString();
        EXPECT_EQ(dict(*found), dict(stored[i]));
    }
    const std::optional<Track> found = again.find(u"/music/key.mp3"_s, FileStamp{1, 2, 3});
    ASSERT_TRUE(found);
    EXPECT_EQ(dict(*found), dict(odd));
    // The rating comes back as the number 4, not as text.
    EXPECT_EQ(found->tag_value(RATING_WMP_KEY), QVariant(4));
    // Changing only the third stamp field (3 to 4) misses, so that field takes part in the match.
    EXPECT_FALSE(again.find(u"/music/key.mp3"_s, FileStamp{1, 2, 4}));
}

// An entry decodes from what it encodes to, whatever its source paths are: an empty one (found by
// the fuzzer) is written with the mark for empty texts, which reading once refused.
TEST_F(TagCacheTest, AnEntryWithAnEmptySourcePathComesBack)
{
    // Two sources: one with an empty path and the stamp {27, 30, -128}, and the sheet itself.
    const TagCache::Entry entry{
        {{QString(), FileStamp{27, 30, -128}}, {u"/music/key.cue"_s, FileStamp{1, 2, 3}}}, {}};
    const QByteArray encoded = TagCache::encode(u"/music/key.cue"_s, entry);
    const std::optional<TagCache::Entry> decoded = TagCache::decode(u"/music/key.cue"_s, encoded);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->sources.size(), 2u);
    EXPECT_EQ(decoded->sources[0].path, QString());
    EXPECT_EQ(decoded->sources[0].stamp.size, 27);
    EXPECT_EQ(decoded->sources[1].path, u"/music/key.cue"_s);
    // Encoding the decoded entry gives the very same bytes, so the format is stable in both
    // directions.
    EXPECT_EQ(TagCache::encode(u"/music/key.cue"_s, *decoded), encoded);
}

// Each case changes a cached file in one way and names the path to read afterwards; the cache must
// give what the file gives now.
struct StalenessCase
{
    const char *name;
    // Gets the fixture copies so it can make new paths, and returns the path to read afterwards.
    std::function<QString(FixtureCopies &, const QString &)> change;
};

TEST_F(TagCacheTest, ChangedFilesAreReadAgain)
{
    const std::vector<StalenessCase> cases = {
        {"tags changed, same size and time",
         [](FixtureCopies &, const QString &path) {
             // Both titles are 14 bytes, and size and time are restored, so only the content
             // differs.
             patch_keeping_size_and_time(path, "Original Title", "Another Title!");
             return path;
         }},
        {"size changed",
         [](FixtureCopies &, const QString &path) {
             // Saving through the tag writer with a longer title makes the file grow.
             Track track = from_path(path);
             track.title = u"A much longer title than before"_s;
             save_track_tags(track);
             return path;
         }},
        {"file replaced with same size and time",
         [](FixtureCopies &, const QString &path) {
             // "Original Title" and "Third Title 02" are both 14 bytes, so only the inode and the
             // content change.
             replace_keeping_size_and_time(path, "Original Title", "Third Title 02");
             return path;
         }},
        {"deleted and restored",
         [](FixtureCopies &, const QString &path) {
             const QByteArray bytes = read_bytes(path);
             const auto time = std::filesystem::last_write_time(native(path));
             QFile::remove(path);
             // Confirms the file is really gone before it comes back.
             EXPECT_FALSE(file_stamp(path));
             QByteArray restored = bytes;
             // 14 is the length of "Original Title", and the replacement "Fresh Title 03" is 14
             // bytes too, so the size is kept.
             restored.replace(restored.indexOf("Original Title"), 14, "Fresh Title 03");
             write_bytes(path, restored);
             std::filesystem::last_write_time(native(path), time);
             return path;
         }},
        {"case of the name changed",
         [](FixtureCopies &files, const QString &path) {
             // Only the letter case of the name changes, and the content is patched under the new
             // name.
             const QString renamed = files.path(u"SONG.mp3"_s);
             QFile::rename(path, renamed);
             patch_keeping_size_and_time(renamed, "Original Title", "Upper Title 04");
             return renamed;
         }},
    };
    for (const StalenessCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own copies, so no case sees another's cache or file.
        FixtureCopies local;
        TagCache cache(local.path(u"cache"_s));
        const QString path = local.copy(u"media/id3v24.mp3"_s, u"song.mp3"_s);
        // An empty cache reads the file and keeps the record, and save then writes it out.
        const Track before = *cache.read(path);
        ASSERT_EQ(before.title, u"Original Title");
        ASSERT_TRUE(cache.save());

        const QString now = c.change(local, path);
        // A new instance that loads from disk carries over only what was saved.
        TagCache restarted(local.path(u"cache"_s));
        ASSERT_EQ(restarted.load(), TagCache::LoadResult::Loaded);
        const std::optional<Track> read = restarted.read(now);
        ASSERT_TRUE(read);
        // Guards against a pass where the change never reached the file.
        EXPECT_NE(read->title, before.title); // the change is real
        EXPECT_EQ(dict(*read), dict(from_path(now)));
        if (now != path) {
            // After a rename, the old path must not answer from the entry it had.
            EXPECT_FALSE(restarted.read(path));
        }
    }
}

TEST_F(TagCacheTest, UnchangedFilesComeFromTheCache)
{
    TagCache cache(cache_folder());
    const QString path = files.copy(u"media/id3v24.mp3"_s, u"song.mp3"_s);
    // A record no reading could give proves the answer came from the cache.
    Track marked = from_path(path);
    marked.title = u"From the cache"_s;
    // Stored under the file's real stamp, so the entry matches the untouched file.
    cache.store(path, *file_stamp(path), marked);
    EXPECT_EQ(cache.read(path)->title, u"From the cache");
}

TEST_F(TagCacheTest, ALinkThatPointsElsewhereGivesTheNewTarget)
{
    const QString first = files.copy(u"media/id3v24.mp3"_s, u"a/song.mp3"_s);
    const QString second = files.copy(u"media/id3v24.mp3"_s, u"b/song.mp3"_s);
    // The second copy has a different title of the same length and is given the first copy's time,
    // so both files agree in size and time.
    patch_keeping_size_and_time(second, "Original Title", "Another Title!");
    std::filesystem::last_write_time(native(second), std::filesystem::last_write_time(native(first)));
    const QString link = files.path(u"current"_s);
    // The link points at the folder, so through_link stays the same text when the link is moved to
    // another folder.
    ASSERT_TRUE(QFile::link(files.path(u"a"_s), link));
    const QString through_link = link + u"/song.mp3"_s;

    TagCache cache(cache_folder());
    ASSERT_EQ(cache.read(through_link)->title, u"Original Title");
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(files.path(u"b"_s), link));
    // The same path text, size and time now name a different file, and the answer must follow the
    // file.
    EXPECT_EQ(cache.read(through_link)->title, u"Another Title!");
}

TEST_F(TagCacheTest, ASheetChangedWhileItsImageWasNotGivesTheNewTracks)
{
    // The image is never touched; only the sheet changes.
    files.copy(u"formats/Album.flac"_s, u"disc/Album.flac"_s);
    const QString sheet = files.copy(u"formats/album_utf8bom.cue"_s, u"disc/album.cue"_s);
    TagCache cache(cache_folder());
    const std::vector<Track> first = cached_cue_sheet(sheet, cache);
    ASSERT_FALSE(first.empty());
    const QByteArray title = first.front().title.toUtf8();
    ASSERT_EQ(first.front().title, u"一曲目");
    // "一曲目" and "三曲目" are both 9 bytes in UTF-8 (3 each), which keeps the sheet's size for the
    // patch.
    const QByteArray changed_title = u"三曲目"_s.toUtf8();
    patch_keeping_size_and_time(sheet, title, changed_title);

    const std::vector<Track> again = cached_cue_sheet(sheet, cache);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(again.front().title, QString::fromUtf8(changed_title));
    std::vector<Json> expected, got;
    // parse_cue_sheet reads the sheet with no cache, giving the expected tracks.
    for (const Track &track : parse_cue_sheet(sheet))
        expected.push_back(dict(track));
    for (const Track &track : again)
        got.push_back(dict(track));
    EXPECT_EQ(got, expected);
}

TEST_F(TagCacheTest, AnUnreadableCacheIsSetAsideAndRebuilt)
{
    const QString path = files.copy(u"media/id3v24.mp3"_s, u"song.mp3"_s);
    const struct
    {
        const char *name;
        std::function<void(QByteArray &)> damage;
    } cases[] = {
        {"one byte flipped",
         [](QByteArray &bytes) { bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20); }},
        {"truncated", [](QByteArray &bytes) { bytes.truncate(bytes.size() - 7); }},
        {"empty", [](QByteArray &bytes) { bytes.clear(); }},
        {"newer version", [](QByteArray &bytes) { bytes[8] = char(TagCache::FORMAT_VERSION + 1); }},
        {"not a cache", [](QByteArray &bytes) { bytes = "{\"version\": 1}"; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A separate folder for each case, named after it.
        const QString folder = files.path(QString::fromUtf8(c.name));
        {
            // Kept in its own scope, so this instance is gone before its saved file is damaged.
            TagCache cache(folder);
            Track marked = from_path(path);
            marked.title = u"From the cache"_s;
            cache.store(path, *file_stamp(path), marked);
            ASSERT_TRUE(cache.save());
        }
        // Not loaded yet; it is used first for file_path, then for load.
        TagCache cache(folder);
        QByteArray bytes = read_bytes(cache.file_path());
        c.damage(bytes);
        write_bytes(cache.file_path(), bytes);

        // A damaged file is reported as SetAside, comes back empty, and is kept aside under
        // SET_ASIDE_NAME.
        EXPECT_EQ(cache.load(), TagCache::LoadResult::SetAside);
        EXPECT_EQ(cache.size(), 0);
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(TagCache::SET_ASIDE_NAME)));
        EXPECT_EQ(cache.read(path)->title, u"Original Title"); // read from the file, not the damaged cache
        // After the rebuild, the single record read from the file is the only entry a fresh load
        // finds.
        ASSERT_TRUE(cache.save());
        TagCache rebuilt(folder);
        EXPECT_EQ(rebuilt.load(), TagCache::LoadResult::Loaded);
        EXPECT_EQ(rebuilt.size(), 1);
    }
}

TEST_F(TagCacheTest, TwoWritersLeaveOneWholeFileOfRightValues)
{
    std::vector<QString> paths;
    for (int i = 0; i < 40; ++i)
        paths.push_back(files.copy(u"media/id3v24.mp3"_s, u"song%1.mp3"_s.arg(i)));
    // Two instances on one folder, each with its own memory, both saving to the same file.
    TagCache one(cache_folder()), two(cache_folder());
    std::thread first([&] {
        for (int round = 0; round < 15; ++round) {
            // Even indexes here and odd ones in the other thread, so the two write different
            // entries.
            for (int i = 0; i < 40; i += 2)
                one.read(paths[std::size_t(i)]);
            one.store(u"/only/one%1"_s.arg(round), FileStamp{round, 0, 0}, Track(u"/x"_s, u"x"_s));
            // The result is not checked: either save may lose to the other, but the file must stay
            // whole.
            one.save();
        }
    });
    std::thread second([&] {
        for (int round = 0; round < 15; ++round) {
            for (int i = 1; i < 40; i += 2)
                two.read(paths[std::size_t(i)]);
            two.store(u"/only/two%1"_s.arg(round), FileStamp{round, 0, 0}, Track(u"/y"_s, u"y"_s));
            two.save();
        }
    });
    first.join();
    second.join();

    TagCache reader(cache_folder());
    ASSERT_EQ(reader.load(), TagCache::LoadResult::Loaded);
    EXPECT_GT(reader.size(), 0);
    for (const QString &path : paths) {
        // An entry may be missing, since the other writer's save can replace it, but any entry
        // that is found must match the file.
        if (const std::optional<Track> found = reader.find(path, *file_stamp(path))) {
            EXPECT_EQ(dict(*found), dict(from_path(path)));
        }
    }
    const QStringList left = QDir(cache_folder()).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList{TagCache::FILE_NAME}); // no temporary file, no lock left behind
}

TEST_F(TagCacheTest, CompactionDropsFilesNoPlaylistHolds)
{
    TagCache cache(cache_folder());
    const QString kept = files.copy(u"media/id3v24.mp3"_s, u"kept.mp3"_s);
    const QString dropped = files.copy(u"media/id3v24.mp3"_s, u"dropped.mp3"_s);
    // Reading a file keeps its record in the cache.
    cache.read(kept);
    cache.read(dropped);
    const QSet<QString> keep{kept};
    // Saving with a keep set writes only entries whose paths are in it.
    ASSERT_TRUE(cache.save(&keep));
    TagCache again(cache_folder());
    // The load result is not checked here; contains tells what was kept.
    again.load();
    EXPECT_TRUE(again.contains(kept));
    EXPECT_FALSE(again.contains(dropped));
}

// A playlist shown from the cache is checked file by file: what changed, went or came back is
// reported, what did not change is not.
TEST_F(TagCacheTest, TheCheckReportsChangedMissingAndReturnedFiles)
{
    const QString same = files.copy(u"media/id3v24.mp3"_s, u"same.mp3"_s);
    const QString changed = files.copy(u"media/id3v24.mp3"_s, u"changed.mp3"_s);
    const QString gone = files.copy(u"media/id3v24.mp3"_s, u"gone.mp3"_s);
    // Not created yet: it stands for a file on a drive that is away.
    const QString away = files.path(u"away.mp3"_s);
    TagCache cache(cache_folder());
    const std::vector<Json> entries = {same.toStdString(), changed.toStdString(), gone.toStdString(),
                                       away.toStdString()};
    PlaylistRecords cold = read_playlist_entries(entries, &cache);
    ASSERT_EQ(cold.tracks.size(), 4u);
    // Of the four entries, only away is missing.
    ASSERT_EQ(cold.missing.size(), 1u);
    EXPECT_TRUE(cold.checks.empty()); // all read from the files just now
    ASSERT_EQ(cold.read.size(), 3u);
    EXPECT_EQ(cache.size(), 0); // stored only once the table shows them
    // Never set, so the work always runs to the end.
    std::atomic<bool> stop = false;
    // Moves the three records that were read into the cache.
    store_read_files(cold.read, cache, stop);
    EXPECT_EQ(cache.size(), 3);

    // 14 bytes each way, so size and time still match the cached stamp.
    patch_keeping_size_and_time(changed, "Original Title", "Later Title 05");
    QFile::remove(gone);
    PlaylistRecords warm = read_playlist_entries(entries, &cache);
    // One check for each of the three cached entries; away was never cached and gets none.
    ASSERT_EQ(warm.checks.size(), 3u);
    EXPECT_EQ(warm.tracks[1]->title, u"Original Title"); // shown at once, from the cache
    files.copy(u"media/id3v24.mp3"_s, u"away.mp3"_s);    // the drive came back
    std::vector<RecordCheck> checks = warm.checks;
    // A check for away is added by hand, now that its file exists.
    checks.push_back({warm.tracks[3], away, std::nullopt, true, false});

    std::vector<CheckResult> results;
    // Results may arrive in several batches, so they are gathered before any look.
    check_records(
        checks, &cache, false,
        [&](std::vector<CheckResult> batch) { results.insert(results.end(), batch.begin(), batch.end()); },
        stop);
    std::map<QString, const CheckResult *> by_path;
    for (const CheckResult &result : results)
        by_path[result.track->path] = &result;
    // An unchanged file produces no result at all.
    EXPECT_EQ(by_path.count(same), 0u);
    ASSERT_EQ(by_path.count(changed), 1u);
    EXPECT_EQ(by_path[changed]->fresh->title, u"Later Title 05");
    ASSERT_EQ(by_path.count(gone), 1u);
    EXPECT_TRUE(by_path[gone]->missing);
    ASSERT_EQ(by_path.count(away), 1u);
    EXPECT_EQ(dict(*by_path[away]->fresh), dict(from_path(away)));
    // The check also updates the cache with the fresh record under the changed file's new stamp.
    EXPECT_EQ(cache.find(changed, *file_stamp(changed))->title, u"Later Title 05");
}

} // namespace
