/*
 * Checks parse_cue_sheet on sheets on disk, where tracks take their times and sample rate from the
 * audio image, and the folder expansion that turns dropped paths into tracks. FixtureCopies gives
 * a test a scratch folder of fixture copies, and write_bytes lays ad hoc sheets beside them.
 * Expansion is checked for ordering, for sheets standing in for their images, for per-sheet
 * errors, for skipping known identities and for cancelling through its progress callback.
 */
#include "support/fixtures.h"
#include "tags/cue_sheet.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// An empty result means the sheet parsed without error, so a failing case compares the exact
// message.
QString failure(const QString &path)
{
    try {
        parse_cue_sheet(path);
    } catch (const CueSheetError &error) {
        return error.message();
    }
    return {};
}

TEST(CueSheetTest, EveryEncodingAndNamingGivesTheSameTracks)
{
    // Each track's path must equal this resolved form of the image path, whichever sheet names it.
    const QString image = resolved_path(fixture_path(u"formats/Album.flac"_s));
    for (const char *name : {"formats/album_utf8bom.cue", "formats/album_utf16.cue",
                             "formats/album_cp932.cue", "formats/case_backslash.cue"}) {
        SCOPED_TRACE(name);
        const std::vector<Track> tracks = parse_cue_sheet(fixture_path(QString::fromUtf8(name)));
        // Every fixture sheet must give the same three tracks with the same tags and times.
        ASSERT_EQ(tracks.size(), 3u);
        const Track &first = tracks[0], &second = tracks[1], &third = tracks[2];
        EXPECT_EQ(first.path, image);
        EXPECT_EQ(first.filename, u"Album.flac");
        EXPECT_EQ(first.title, u"一曲目");
        EXPECT_EQ(first.artist, u"ディスク歌手");
        EXPECT_EQ(first.album, u"夜明けのアルバム");
        EXPECT_EQ(first.genre, u"アニメ");
        // The second track's own performer and genre override the disc values that the first track
        // shows.
        EXPECT_EQ(second.artist, u"歌手 B");
        EXPECT_EQ(second.genre, u"Rock");
        EXPECT_EQ(third.title, u"Track 03");
        EXPECT_EQ(third.track_number, u"03");
        // track_total is the track count, 3, padded to two digits.
        EXPECT_EQ(first.track_total, u"03");
        // Each track ends where the next begins; the last at the image's end.
        EXPECT_EQ(first.cue_start_ms, 0);
        EXPECT_EQ(first.cue_end_ms, 1493);
        EXPECT_EQ(second.cue_start_ms, 1493);
        EXPECT_EQ(second.cue_end_ms, 2986);
        EXPECT_EQ(third.cue_end_ms, 3000);
        // The third track runs from 2986 ms to 3000 ms, the end of the image, so it lasts 14 ms.
        EXPECT_EQ(third.duration_ms, 14);
        EXPECT_EQ(first.cue_path, resolved_path(fixture_path(QString::fromUtf8(name))));
        // The second track's INDEX 00 at 1000 ms is kept only as a tag, while its start of 1493 ms
        // comes from INDEX 01.
        EXPECT_EQ(*second.cue_tags.find(u"index_00_ms"), u"1000");
        EXPECT_EQ(*second.cue_tags.find(u"cue_track"), u"02");
        // Sheet values reach cue_tags under lower-case keys.
        EXPECT_EQ(*second.cue_tags.find(u"rem_date"), u"2001");
        EXPECT_FALSE(first.cue_tags.contains(u"index_00_ms"));
        // The sample rate is read from the image, not from the sheet.
        EXPECT_EQ(first.sample_rate, 8000);
    }
}

TEST(CueSheetTest, Failures)
{
    FixtureCopies files;
    files.copy(u"formats/Album.flac"_s);
    // notes.txt holds the same FLAC bytes as Album.flac, so its refusal below differs from an
    // accepted image only by its name.
    files.copy(u"formats/Album.flac"_s, u"notes.txt"_s);
    // Writes the text as a UTF-8 sheet in the scratch folder and returns its path.
    const auto sheet = [&](const QString &name, const QString &text) {
        write_bytes(files.path(name), text.toUtf8());
        return files.path(name);
    };
    EXPECT_EQ(failure(fixture_path(u"formats/missing_image.cue"_s)),
              u"Referenced audio file was not found: nothere.flac");
    EXPECT_EQ(failure(files.path(u"none.cue"_s)), u"CUE sheet was not found: "_s + files.path(u"none.cue"_s));
    // MODE1/2352 is not AUDIO, so no track is left.
    EXPECT_EQ(
        failure(sheet(u"data.cue"_s, u"FILE Album.flac WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00"_s)),
        u"The CUE sheet contains no AUDIO tracks with INDEX 01.");
    // A FILE between TRACK and INDEX leaves the track without index 1.
    EXPECT_EQ(
        failure(sheet(u"between.cue"_s,
                      u"FILE Album.flac WAVE\nTRACK 01 AUDIO\nFILE Album.flac WAVE\nINDEX 01 00:00:00"_s)),
        u"The CUE sheet contains no AUDIO tracks with INDEX 01.");
    // The image lasts 3000 ms and 00:04:00 is 4000 ms, which is past its end.
    EXPECT_EQ(
        failure(sheet(
            u"late.cue"_s,
            u"FILE Album.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:04:00"_s)),
        u"TRACK 02 starts after the end of its audio file.");
    EXPECT_EQ(failure(sheet(u"text.cue"_s, u"FILE notes.txt WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00"_s)),
              u"The referenced audio format is not supported: notes.txt");
}

TEST(CueSheetTest, OneFilePerTrackRunsToEachFilesEnd)
{
    FixtureCopies files;
    files.copy(u"formats/Album.flac"_s, u"a.flac"_s);
    files.copy(u"media/plain.flac"_s, u"b.flac"_s);
    // a.flac is the 3000 ms image and b.flac a 250 ms file. Each track ends at its own file's end
    // rather than at the next track's start.
    write_bytes(files.path(u"two.cue"_s), "FILE a.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:01:00\nFILE b.flac "
                                          "WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
    const std::vector<Track> tracks = parse_cue_sheet(files.path(u"two.cue"_s));
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].cue_end_ms, 3000);
    // 3000 − 1000 ms, because INDEX 01 is at 00:01:00.
    EXPECT_EQ(tracks[0].duration_ms, 2000);
    EXPECT_EQ(tracks[1].cue_end_ms, 250);
    EXPECT_EQ(tracks[1].filename, u"b.flac");
}

TEST(CueSheetTest, AddingPathsExpandsSheetsAndSkipsTheirImages)
{
    FixtureCopies files;
    files.copy(u"formats/Album.flac"_s, u"drop/Album.flac"_s);
    files.copy(u"formats/album_utf8bom.cue"_s, u"drop/album.cue"_s);
    files.copy(u"formats/missing_image.cue"_s, u"drop/broken.cue"_s);
    files.copy(u"media/plain.mp3"_s, u"drop/Track 10.mp3"_s);
    files.copy(u"media/plain.mp3"_s, u"drop/Track 2.mp3"_s);
    const QString drop = files.path(u"drop"_s);

    // The sheet is reached through the folder and again through a differently cased path, yet its
    // three tracks appear once, and its image Album.flac is not listed on its own.
    const MusicExpansion first = expand_music_paths({drop, files.path(u"drop/ALBUM.CUE"_s)});
    QStringList order;
    for (const Track &track : first.tracks)
        order << track.filename + u'|' + track.title;
    // The sheet's tracks come in sheet order, then the loose files in natural order, with Track 2
    // before Track 10.
    EXPECT_EQ(order, (QStringList{u"Album.flac|一曲目"_s, u"Album.flac|二曲目"_s, u"Album.flac|Track 03"_s,
                                  u"Track 2.mp3|Track 2"_s, u"Track 10.mp3|Track 10"_s}));
    // A broken sheet does not stop the expansion; its error is collected with the sheet's file
    // name in front.
    EXPECT_EQ(first.sheet_errors,
              QStringList{u"broken.cue: Referenced audio file was not found: nothere.flac"_s});

    QSet<QString> known;
    for (const Track &track : first.tracks)
        known.insert(track.playlist_identity());
    // When every identity is already known, nothing new is added.
    EXPECT_TRUE(expand_music_paths({drop}, known).tracks.empty());

    // Watching the progress changes nothing: it is told the number of audio files to read.
    QList<qsizetype> counts;
    // The same paths, with a progress callback that never cancels, must give the same identities.
    const MusicExpansion watched = expand_music_paths({drop, files.path(u"drop/ALBUM.CUE"_s)}, {},
                                                      [&](qsizetype, qsizetype count, const QString &) {
                                                          counts << count;
                                                          return true;
                                                      });
    EXPECT_FALSE(watched.cancelled);
    EXPECT_EQ(watched.identities, first.identities);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.first(), 0); // the walk
    // The final count is 2, the two MP3 files; the sheet's three tracks are not counted.
    EXPECT_EQ(counts.last(), 2);
}

TEST(CueSheetTest, ListingIsOrderedBeforeReadingAndCancellingKeepsTheSheets)
{
    FixtureCopies files;
    files.copy(u"formats/Album.flac"_s, u"drop/Album.flac"_s);
    files.copy(u"formats/album_utf8bom.cue"_s, u"drop/album.cue"_s);
    files.copy(u"media/plain.mp3"_s, u"drop/1 intro.mp3"_s);
    files.copy(u"media/plain.mp3"_s, u"drop/Zed.mp3"_s);
    const QString drop = files.path(u"drop"_s);

    // list_music_paths orders the entries before any file is read. A sheet entry carries its
    // Track, while a plain file carries only its path.
    const MusicListing listing = list_music_paths({drop});
    QStringList order;
    for (const MusicEntry &entry : listing.entries)
        order << (entry.track ? entry.track->title : QFileInfo(entry.audio_path).fileName());
    // 1 intro sorts ahead of album.cue's tracks, which stay together in sheet order, and Zed comes
    // last.
    EXPECT_EQ(order, (QStringList{u"1 intro.mp3"_s, u"一曲目"_s, u"二曲目"_s, u"Track 03"_s, u"Zed.mp3"_s}));
    EXPECT_EQ(listing.audio_file_count, 2);

    // Stopping at the first file still keeps the sheet's tracks that come after it.
    // (Reports with a count of 0 come while the folder is walked.)
    QStringList asked;
    const MusicExpansion cancelled =
        expand_music_paths({drop}, {}, [&](qsizetype index, qsizetype count, const QString &path) {
            // Walk reports are let through, so the first real report is for the first audio file.
            if (count == 0)
                return true;
            asked << u"%1/%2 %3"_s.arg(index).arg(count).arg(QFileInfo(path).fileName());
            // Returning false cancels at once.
            return false;
        });
    EXPECT_EQ(asked, QStringList{u"0/2 1 intro.mp3"_s});
    EXPECT_TRUE(cancelled.cancelled);
    // The sheet's three tracks survive, although the cancel came at the first audio file.
    ASSERT_EQ(cancelled.tracks.size(), 3u);
    EXPECT_EQ(cancelled.tracks.back().title, u"Track 03");
    EXPECT_EQ(cancelled.identities.size(), 3);
}

} // namespace
