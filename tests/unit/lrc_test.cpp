#include "core/errors.h"
#include "core/lrc.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

using Entries = std::vector<LrcEntry>;

TEST(LrcTest, LineGrammar)
{
    struct Case
    {
        QString line;
        Entries entries;
        std::vector<std::pair<QString, QString>> metadata;
    };
    const Case cases[] = {
        {u"[00:12.3]Hello"_s, {{12300, u"Hello"_s}}, {}},
        {u"[00:12.34]x"_s, {{12340, u"x"_s}}, {}},
        {u"[00:12.345]x"_s, {{12345, u"x"_s}}, {}},
        {u"[00:12:34]x"_s, {{12340, u"x"_s}}, {}},
        {u"[1:02]x"_s, {{62000, u"x"_s}}, {}},
        {u"[001:02.500]x"_s, {{62500, u"x"_s}}, {}},
        {u"[01:75.00]x"_s, {{119000, u"x"_s}}, {}},           // seconds above 59 read as 59
        {u"[００:０５.００]全角"_s, {{5000, u"全角"_s}}, {}}, // digits of any script
        {u"[00:10.00][01:10.00]Chorus"_s, {{10000, u"Chorus"_s}, {70000, u"Chorus"_s}}, {}},
        {u"[00:01.00][00:02.00]"_s, {{1000, u""_s}, {2000, u""_s}}, {}},
        {u"Intro [00:05.00] text"_s, {{5000, u"Intro  text"_s}}, {}},
        {u"[01:02.5000]four fraction digits"_s, {{std::nullopt, u"[01:02.5000]four fraction digits"_s}}, {}},
        {u"[1000:00.00]four minute digits"_s, {{std::nullopt, u"[1000:00.00]four minute digits"_s}}, {}},
        {u"[ti:My Song]"_s, {}, {{u"ti"_s, u"My Song"_s}}},
        {u"  [length:03:20]  "_s, {}, {{u"length"_s, u"03:20"_s}}},
        {u"[x1:02]"_s, {}, {{u"x1"_s, u"02"_s}}},
        {u"[offset:+120]"_s, {}, {{u"offset"_s, u"+120"_s}}},
        {u"[ar:]"_s, {}, {{u"ar"_s, u""_s}}},
        {u"[1x:02]"_s, {{std::nullopt, u"[1x:02]"_s}}, {}},
        {u"  plain text  "_s, {{std::nullopt, u"  plain text  "_s}}, {}},
    };
    for (const Case &c : cases) {
        const LrcDocument document = parse_lrc(c.line);
        EXPECT_EQ(document.entries, c.entries) << c.line.toStdString();
        EXPECT_EQ(document.metadata, c.metadata) << c.line.toStdString();
    }
}

TEST(LrcTest, LinesAndWriterOutput)
{
    // Checks the LRC lyrics code against literal inputs and fixture files. It covers the grammar
    // of a single line of timestamps and [key:value] metadata, how a document is split into lines
    // and written back, and timestamp formatting and parsing. It also covers picking the line
    // active at a playback position, sidecar names beside plain tracks or cue sheets, and loading
    // in several encodings then saving as UTF-8. Each test compares the parsed entries and
    // metadata, or the produced text, with expected values.
    const LrcDocument document = parse_lrc(u"\uFEFF[00:02.00]b\r\n[ti:T]\r[00:01.00]a\u2028plain\n\n"_s);
    ASSERT_EQ(document.entries.size(), 4u);
    EXPECT_EQ(document.entries[2], (LrcEntry{std::nullopt, u"plain"_s}));
    EXPECT_EQ(document.entries[3], (LrcEntry{std::nullopt, u""_s}));
    // Metadata first; trailing empty entries are not written; exactly one final line break.
    EXPECT_EQ(serialize_lrc(document), u"[ti:T]\n[00:02.00]b\n[00:01.00]a\nplain\n");
    EXPECT_EQ(serialize_lrc({}), u"\n");

    const Entries sorted = document.synchronized_entries();
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].text, u"a");
}

TEST(LrcTest, Timestamps)
{
    const std::pair<qint64, const char *> formatted[] = {
        {62509, "[01:02.50]"},        {0, "[00:00.00]"}, {-5, "[00:00.00]"}, {125 * 60000, "[125:00.00]"},
        {60'000'000, "[1000:00.00]"},
    };
    for (const auto &[ms, text] : formatted)
        EXPECT_EQ(format_timestamp(ms), QLatin1StringView(text));
    EXPECT_EQ(format_timestamp(62509, false), u"01:02.50");
    // A BOM is dropped, and CRLF, a lone CR and U+2028 each end a line. The empty line between the
    // last two \n becomes the fourth entry, and the line after the final \n adds none.
    EXPECT_TRUE(parse_lrc(format_timestamp(60'000'000) + u"late"_s).synchronized_entries().empty());

    const std::pair<const char *, std::optional<qint64>> typed[] = {
        {"1:02.5", 62500},          {"[01:02.50]", 62500},
        {"01:02", 62000},           {"01:02:345", 62345},
        {"[01:02", 62000},          {" 00:01.00] ", 1000},
        {"1:2", std::nullopt},      {"01:02.5000", std::nullopt},
        {"x01:02", std::nullopt},   {"", std::nullopt},
        {"[01:02]x", std::nullopt},
    };
    for (const auto &[text, ms] : typed)
        EXPECT_EQ(parse_timestamp(QString::fromUtf8(text)), ms) << text;
}

TEST(LrcTest, ActiveIndex)
{
    const Entries entries = {{1000, u"a"_s}, {2000, u"b"_s}, {2000, u"c"_s}, {5000, u"d"_s}};
    const std::pair<qint64, int> cases[] = {{0, -1},   {999, -1}, {1000, 0},  {1999, 0}, {2000, 2},
                                            {4999, 2}, {5000, 3}, {99999, 3}, {-50, -1}};
    for (const auto &[position, index] : cases)
        EXPECT_EQ(active_lyric_index(entries, position), index) << position;
    EXPECT_EQ(active_lyric_index({}, 100), -1);
    // 1000 minutes has four digits, which the parser rejects, so this line stays untimed.
    EXPECT_EQ(active_lyric_index({{std::nullopt, u"x"_s}}, 0), 0); // no time counts as 0
}

TEST(LrcTest, SidecarPaths)
{
    Track plain(u"/m/live.take2.mp3"_s, u"live.take2.mp3"_s);
    EXPECT_EQ(lrc_path_for_track(plain), u"/m/live.take2.lrc");

    Track cue(u"/m/image.flac"_s, u"image.flac"_s);
    cue.cue_path = u"/sheets/Album.cue"_s;
    const std::pair<QString, const char *> numbers[] = {
        {u"3"_s, "/sheets/Album - Track 03.lrc"},
        {u"03/12"_s, "/sheets/Album - Track 03.lrc"},
        {u"112"_s, "/sheets/Album - Track 112.lrc"},
        {u"7"_s, "/sheets/Album - Track 07.lrc"},
    };
    for (const auto &[number, path] : numbers) {
        cue.track_number = number;
        EXPECT_EQ(lrc_path_for_track(cue), QString::fromUtf8(path));
    }
    cue.track_number = u"  "_s;
    // A plain track swaps only its last suffix, so live.take2.mp3 becomes live.take2.lrc.
    cue.cue_tags.set(u"cue_track"_s, u"05"_s);
    EXPECT_EQ(lrc_path_for_track(cue), u"/sheets/Album - Track 05.lrc");
    cue.cue_tags.set(u"cue_track"_s, u"B"_s);
    cue.cue_start_ms = 183000;
    EXPECT_EQ(lrc_path_for_track(cue), u"/sheets/Album - Track at-000183000ms.lrc");
}

// A cue track's sidecar sits beside the cue sheet as "<sheet name> - Track NN.lrc". The number is
// padded to two digits, and only the part before a slash is used, so 03/12 gives 03.
TEST(LrcTest, FilesInEveryEncodingLoadAlikeAndSaveAsUtf8WithCrLf)
{
    const LrcDocument reference = load_lrc(fixture_path(u"formats/lyrics_utf8bom.lrc"_s));
    ASSERT_EQ(reference.metadata.size(), 2u);
    EXPECT_EQ(reference.metadata[0].second, u"夜明けの歌");
    for (const char *name : {"formats/lyrics_utf16.lrc", "formats/lyrics_cp932.lrc"}) {
        const LrcDocument document = load_lrc(fixture_path(QString::fromUtf8(name)));
        EXPECT_EQ(document.entries, reference.entries) << name;
        EXPECT_EQ(document.metadata, reference.metadata) << name;
    }

    // A blank track number falls back to the cue_track tag. When that is not a number (B), the
    // name uses the start time padded to nine digits: 183000 becomes at-000183000ms.
    FixtureCopies files;
    EXPECT_TRUE(load_lrc(files.path(u"missing.lrc"_s)).entries.empty());
    const QString target = files.path(u"new/folder/song.lrc"_s);
    EXPECT_EQ(save_lrc(target, reference), target);
    EXPECT_EQ(read_bytes(target),
              "\xEF\xBB\xBF" + QString(u"[ti:夜明けの歌]\r\n[ar:山田 花子]\r\n[00:00.50]一行目\r\n"
                                       "[00:01.20]くりかえし\r\n[00:02.40]くりかえし\r\n"_s)
                                   .toUtf8());
    EXPECT_FALSE(QFile::exists(target + u".tmp"_s));

    const QString binary = files.path(u"binary.lrc"_s);
    write_bytes(binary, QByteArray("\x80\xFF\xFE\x81\xFD", 5));
    EXPECT_THROW(load_lrc(binary), UserError);
}

} // namespace
