#include "core/m3u.h"
#include "core/text_codecs.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

TEST(M3uTest, ImportKeepsExistingAudioFilesRelativeToThePlaylist)
{
    const QString album = resolved_path(fixture_path(u"formats/Album.flac"_s));
    for (const char *name : {"formats/relative_utf8.m3u8", "formats/relative_utf8bom.m3u8"})
        EXPECT_EQ(read_m3u_paths(fixture_path(QString::fromUtf8(name))), (QStringList{album, album})) << name;
    // Both fixtures list Album.flac twice by relative path, with and without a BOM, and both must
    // resolve to its full path.
    EXPECT_EQ(read_m3u_paths(fixture_path(u"formats/曲リスト_cp932.m3u"_s)),
              QStringList{resolved_path(fixture_path(u"formats/夜明け.flac"_s))});

    FixtureCopies files;
    // The CP932 playlist has a Japanese file name that must be decoded and resolved to the
    // existing file.
    const QString absolute = files.path(u"abs.m3u"_s);
    write_bytes(absolute, (u"#EXTM3U\r\n  "_s + album + u"  \r\n"_s).toUtf8());
    EXPECT_EQ(read_m3u_paths(absolute), QStringList{album});
}

TEST(M3uTest, ExportContentAndEncoding)
{
    Track song(u"/music/曲.flac"_s, u"曲.flac"_s);
    song.title = u"夜明け"_s;
    song.artist = u"歌手"_s;
    song.duration_ms = 185'999;
    Track untitled(u"/music/b.mp3"_s, u"b.mp3"_s);
    Track cue(u"/music/image.flac"_s, u"image.flac"_s);
    cue.title = u"Two"_s;
    cue.duration_ms = 61'000;
    cue.cue_path = u"/music/image.cue"_s;
    const QString content = m3u_content({&song, &untitled, &cue});
    // The duration is truncated to whole seconds (185999 becomes 185). An entry without a title
    // gets -1 and empty text, and a cue track lists its image file.
    EXPECT_EQ(content, u"#EXTM3U\n#EXTINF:185,歌手 - 夜明け\n/music/曲.flac\n#EXTINF:-1,\n/music/b.mp3\n"
                       "#EXTINF:61,Two\n/music/image.flac\n"_s);

    // The .M3U extension is matched regardless of case and gives CP932, while .m3u8 gives UTF-8
    // with a BOM.
    EXPECT_EQ(encode_m3u(content, u"x.M3U"_s), encode_cp932(content).value());
    EXPECT_EQ(encode_m3u(content, u"x.m3u8"_s), "\xEF\xBB\xBF" + content.toUtf8());
    const QString beyond_cp932 = content + u"#EXTINF:1,café\n/x.mp3\n"_s;
    // é cannot be written in CP932, so this .m3u falls back to UTF-8 with a BOM.
    EXPECT_EQ(encode_m3u(beyond_cp932, u"x.m3u"_s), "\xEF\xBB\xBF" + beyond_cp932.toUtf8());
}

// A line break in a title or a file name never makes or hides an entry when the playlist is read
// back: titles lose their line breaks, and a path that holds one is left out and named to the caller.
TEST(M3uTest, LineBreaksNeverMakeOrHideEntries)
{
    FixtureCopies files;
    // The files must exist because reading keeps only existing paths.
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "we\nird.mp3"})
        write_bytes(files.path(QString::fromUtf8(name)), "x");
    Track a(resolved_path(files.path(u"a.mp3"_s)), u"a.mp3"_s);
    a.title = u"Intro\n"_s + resolved_path(files.path(u"b.mp3"_s)); // would list b.mp3 as well
    Track weird(resolved_path(files.path(u"we\nird.mp3"_s)), u"we\nird.mp3"_s);
    Track c(resolved_path(files.path(u"c.mp3"_s)), u"c.mp3"_s);
    c.artist = u"Artist\u2028#"_s;
    c.title = u"Title\r"_s;

    QStringList unlisted;
    const QString content = m3u_content({&a, &weird, &c}, &unlisted);
    // Only a and c come back. The b path hidden in a's title is not read as an entry, and the path
    // containing a newline is left out.
    EXPECT_EQ(parse_m3u_paths(content.toUtf8(), files.dir.path()), (QStringList{a.path, c.path}));
    // Five lines: the header, then an #EXTINF line and a path line for each of a and c.
    EXPECT_EQ(split_lines(content).size(), 5);
    EXPECT_EQ(unlisted, QStringList{weird.path});
    EXPECT_TRUE(m3u_unlisted_line(weird.path).startsWith(u"we\nird.mp3: "_s));
}

TEST(M3uTest, ExportNamesAndUniquePlaylistNames)
{
    const QString m3u8_filter = u"M3U8 playlists (*.m3u8)"_s;
    const QString m3u_filter = u"M3U playlists (*.m3u)"_s;
    // A missing extension comes from the filter and .txt is replaced, but an existing .M3U is kept
    // whatever the filter. A dot in a folder name is not taken as an extension.
    EXPECT_EQ(m3u_export_file_name(u"/x/Mix"_s, m3u_filter), u"/x/Mix.m3u");
    EXPECT_EQ(m3u_export_file_name(u"/x/Mix"_s, m3u8_filter), u"/x/Mix.m3u8");
    EXPECT_EQ(m3u_export_file_name(u"/x/Mix.txt"_s, m3u_filter), u"/x/Mix.m3u");
    EXPECT_EQ(m3u_export_file_name(u"/x/Mix.M3U"_s, m3u8_filter), u"/x/Mix.M3U");
    EXPECT_EQ(m3u_export_file_name(u"/x.d/Mix"_s, u"M3Uプレイリスト (*.m3u)"_s), u"/x.d/Mix.m3u");

    EXPECT_EQ(unique_playlist_name(u"Mix"_s, {}), u"Mix");
    EXPECT_EQ(unique_playlist_name(u"Mix"_s, {u"Mix"_s}), u"Mix (2)");
    // Numbering starts at (2). Names are compared with case, so "mix (3)" does not block "Mix
    // (3)".
    EXPECT_EQ(unique_playlist_name(u"Mix"_s, {u"Mix"_s, u"Mix (2)"_s, u"mix (3)"_s}), u"Mix (3)");
}

} // namespace
