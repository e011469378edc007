// Reading on worker threads gives what reading one file after another gives: the same records in
// the same order, with CUE sheets expanded, disc images left out and duplicates dropped.
#include "support/fixtures.h"
#include "tags/cue_sheet.h"
#include "tags/playlist_entries.h"
#include "tags/tag_reader.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

QStringList dumps(const std::vector<Track> &tracks)
{
    QStringList result;
    for (const Track &track : tracks)
        result << to_qstring(track.to_dict().dump());
    return result;
}

QStringList dumps(const std::vector<TrackPtr> &tracks)
{
    QStringList result;
    for (const TrackPtr &track : tracks)
        result << to_qstring(track->to_dict().dump());
    return result;
}

// A folder of every container under several names and depths, a disc image with its sheet, a
// sheet whose image is missing and a file that is no audio at all.
class ParallelReadTest : public ::testing::Test
{
protected:
    ParallelReadTest()
    {
        const char *media[] = {"id3v24.mp3", "japanese.mp3", "plain.mp3", "id3.wav",
                               "id3.aiff",   "picture.flac", "plain.ogg", "plain.opus",
                               "cover.m4a",  "alac.m4a",     "plain.wma", "raw.aac"};
        int n = 0;
        for (int copy = 0; copy < 4; ++copy) {
            for (const char *name : media) {
                const QString fixture = u"media/"_s + QString::fromUtf8(name);
                const QString extension = fixture.mid(fixture.lastIndexOf(u'.'));
                files.copy(fixture, u"drop/cd%1/Track %2%3"_s.arg(copy).arg(++n).arg(extension));
            }
        }
        files.copy(u"formats/Album.flac"_s, u"drop/disc/Album.flac"_s);
        files.copy(u"formats/album_utf8bom.cue"_s, u"drop/disc/album.cue"_s);
        files.copy(u"formats/missing_image.cue"_s, u"drop/broken.cue"_s);
        write_bytes(files.path(u"drop/damaged.mp3"_s), QByteArray(3000, 'x'));
    }

    FixtureCopies files;
};

TEST_F(ParallelReadTest, AddingFoldersGivesTheSequentialResult)
{
    const QStringList paths = {files.path(u"drop"_s), files.path(u"drop/cd1/Track 14.mp3"_s),
                               files.path(u"drop/CD1/TRACK 14.MP3"_s), files.path(u"drop/disc/album.cue"_s)};
    const QSet<QString> known = {case_fold(resolved_path(files.path(u"drop/cd2/Track 28.wav"_s)))};

    // One file after another, as reading the listing's entries in order does.
    MusicListing listing = list_music_paths(paths, known);
    std::vector<Track> sequential;
    QStringList identities;
    for (MusicEntry &entry : listing.entries) {
        identities << entry.identity;
        sequential.push_back(std::move(entry).read());
    }
    ASSERT_EQ(sequential.size(),
              3u + 4 * 12 - 1 + 1); // the sheet's tracks, the files but one known, the damaged file

    QList<qsizetype> counts;
    const MusicExpansion parallel =
        expand_music_paths(paths, known, [&](qsizetype, qsizetype count, const QString &) {
            counts << count;
            return true;
        });
    EXPECT_FALSE(parallel.cancelled);
    EXPECT_EQ(dumps(parallel.tracks), dumps(sequential));
    EXPECT_EQ(parallel.identities, identities);
    EXPECT_EQ(parallel.sheet_errors, listing.sheet_errors);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.first(), 0); // the walk
    EXPECT_EQ(counts.last(), listing.audio_file_count);
}

TEST_F(ParallelReadTest, StoppingBeforeReadingKeepsTheSheetsTracks)
{
    const MusicExpansion stopped = expand_music_paths(
        {files.path(u"drop"_s)}, {}, [](qsizetype, qsizetype, const QString &) { return false; });
    EXPECT_TRUE(stopped.cancelled);
    QStringList titles;
    for (const Track &track : stopped.tracks)
        titles << track.title;
    EXPECT_EQ(titles, (QStringList{u"一曲目"_s, u"二曲目"_s, u"Track 03"_s}));
}

TEST_F(ParallelReadTest, StoredEntriesGiveTheSequentialResult)
{
    std::vector<Json> entries;
    for (const QString &path : discover_audio_files({files.path(u"drop"_s)}))
        entries.push_back(path.toStdString());
    std::reverse(entries.begin(), entries.end()); // any order: a playlist keeps its own
    entries.insert(entries.begin() + 5, files.path(u"drop/gone.mp3"_s).toStdString());
    const Json duplicate = entries[2];
    entries.insert(entries.begin() + 9, duplicate); // a duplicate stays a duplicate
    for (const Track &track : parse_cue_sheet(files.path(u"drop/disc/album.cue"_s)))
        entries.insert(entries.begin() + 12, track.to_playlist_entry());
    Json nameless = parse_cue_sheet(files.path(u"drop/disc/album.cue"_s)).front().to_playlist_entry();
    nameless.erase("filename");
    entries.push_back(nameless);

    // A file that is not there keeps its entry: a record its path gives, listed as missing.
    std::vector<TrackPtr> sequential;
    std::vector<Json> missing;
    for (const Json &entry : entries) {
        const QString path = stored_entry_path(entry);
        try {
            if (entry.is_object())
                sequential.push_back(std::make_shared<Track>(Track::from_dict(entry)));
            else if (QFileInfo(path).isFile())
                sequential.push_back(std::make_shared<Track>(from_path(path)));
            else
                sequential.push_back(std::make_shared<Track>(from_resolved_path(path)));
            if (!QFileInfo(path).isFile())
                missing.push_back(sequential.back()->to_dict());
        } catch (const std::exception &) {
        }
    }
    ASSERT_EQ(sequential.size(), entries.size() - 1);
    ASSERT_EQ(missing.size(), 1u);

    const PlaylistRecords records = read_playlist_entries(entries, nullptr);
    EXPECT_EQ(dumps(records.tracks), dumps(sequential));
    EXPECT_EQ(records.handled, qsizetype(entries.size()));
    ASSERT_EQ(records.missing.size(), 1u);
    EXPECT_EQ(records.missing.front()->to_dict(), missing.front());
    EXPECT_EQ(records.missing.front()->path, files.path(u"drop/gone.mp3"_s));

    const PlaylistRecords stopped =
        read_playlist_entries(entries, nullptr, [](qsizetype, qsizetype) { return false; });
    EXPECT_TRUE(stopped.tracks.empty());
    EXPECT_EQ(stopped.handled, 0);
}

} // namespace
