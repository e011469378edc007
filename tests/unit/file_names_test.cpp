/*
 * Checks the file-name helpers: sanitizing a name part, padding track numbers, building a file
 * name from tags, preparing a track before it is saved, extensions and lyric sidecar paths, the
 * natural sort key and case folding. Most cases are tables of input and expected output.
 */
#include "core/file_names.h"
#include "core/i18n.h"
#include "core/lrc.h"
#include "core/natural_key.h"
#include "core/text_util.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

TEST(FileNamesTest, SanitizeFilenameComponent)
{
    const std::pair<QString, QString> cases[] = {
        {u"Love: Me?"_s, u"Love Me"_s},
        {u"con"_s, u"_con"_s},
        {u"LPT9"_s, u"_LPT9"_s},
        {u"COM10"_s, u"COM10"_s},
        {u"Ｔｅｓｔ①"_s, u"Test1"_s},
        {u"ends with dots..."_s, u"ends with dots"_s},
        {u" . leading"_s, u"leading"_s},
        {u"😀🎵"_s, u""_s},
        {u"a\tb\u200Bc\u0007d"_s, u"a b c d"_s},
        {u"café"_s, u"caf"_s}, // é has no CP932 form
        {u"夜明けの歌"_s, u"夜明けの歌"_s},
        {u"a<b>c|d*e\"f/g\\h"_s, u"a b c d e f g h"_s},
        {u"\uE000private"_s, u"private"_s},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(sanitize_filename_component(input), expected) << input.toStdString();

    const QString long_title = QString(300, u'x');
    // 300 characters are cut to 180.
    EXPECT_EQ(sanitize_filename_component(long_title).size(), 180);
    // Cutting at 180 characters may leave a trailing space, which goes too.
    EXPECT_EQ(sanitize_filename_component(QString(179, u'y') + u" zzz"_s), QString(179, u'y'));
}

TEST(FileNamesTest, FilenameTagNumber)
{
    // Numbers are padded to two digits, 007 drops a zero, and full-width digits and outer spaces
    // are normalized. A value that is empty or fully removed, such as ?, falls back to the given
    // number. Non-numbers stay as text.
    const std::tuple<QString, qint64, QString> cases[] = {
        {u"1"_s, 9, u"01"_s},   {u"007"_s, 9, u"07"_s}, {u"123"_s, 9, u"123"_s}, {u"０３"_s, 9, u"03"_s},
        {u" 4 "_s, 9, u"04"_s}, {u""_s, 5, u"05"_s},    {u"A"_s, 5, u"A"_s},     {u"1/2"_s, 5, u"1 2"_s},
        {u"?"_s, 12, u"12"_s},  {u"0"_s, 3, u"00"_s},
    };
    for (const auto &[value, fallback, expected] : cases)
        EXPECT_EQ(filename_tag_number(value, fallback), expected) << value.toStdString();
}

TEST(FileNamesTest, BuildTagFilename)
{
    Track track(u"/music/Intro.FLAC"_s, u"Intro.FLAC"_s);
    track.title = u"Love: Me?"_s;
    track.track_number = u"3"_s;
    // The extension is taken from the path and lower-cased.
    EXPECT_EQ(build_tag_filename(track, 1, u"track_title"_s), u"03_Love Me.flac");
    EXPECT_EQ(build_tag_filename(track, 1, u"disc_track_title"_s), u"01_03_Love Me.flac");
    track.disc_number = u"2"_s;
    EXPECT_EQ(build_tag_filename(track, 1, u"disc_track_title"_s), u"02_03_Love Me.flac");

    Track untitled(u"/music/Intro.mp3"_s, u"Intro.mp3"_s);
    untitled.track_number = u"3"_s;
    // An empty title falls back to the path's stem, and the track's own number 3 wins over the 7.
    EXPECT_EQ(build_tag_filename(untitled, 7, u"track_title"_s), u"03_Intro.mp3");
    Track nameless(u"/music/....mp3"_s, u"x"_s);
    // The stem of ....mp3 sanitizes to nothing, so the localized Untitled is used, and the number
    // falls back to 7. The filename field x plays no part.
    EXPECT_EQ(build_tag_filename(nameless, 7, u"track_title"_s), u"07_Untitled.mp3");
    set_language(u"ja"_s);
    EXPECT_EQ(build_tag_filename(nameless, 7, u"track_title"_s), u"07_無題.mp3");
    // Restores English so later tests start from it.
    set_language(u"en"_s);
}

TEST(FileNamesTest, PrepareTrackForSave)
{
    Track track(u"/music/a.mp3"_s, u"a.mp3"_s);
    track.title = u"Song"_s;
    // An empty number becomes the index plus one, so 4 gives 05; off leaves the file name alone.
    prepare_track_for_save(track, 4, u"off"_s);
    EXPECT_EQ(track.track_number, u"05");
    EXPECT_EQ(track.filename, u"a.mp3");
    track.track_number.clear();
    prepare_track_for_save(track, 0, u"track_title"_s);
    EXPECT_EQ(track.track_number, u"01");
    EXPECT_EQ(track.filename, u"01_Song.mp3");

    Track cue(u"/music/disc.flac"_s, u"disc.flac"_s);
    cue.cue_path = u"/music/disc.cue"_s;
    // A CUE track gets 99 + 1 = 100 but keeps its file name, even in track_title mode.
    prepare_track_for_save(cue, 99, u"track_title"_s);
    EXPECT_EQ(cue.track_number, u"100");
    EXPECT_EQ(cue.filename, u"disc.flac");
}

TEST(FileNamesTest, ExtensionsAndSidecars)
{
    EXPECT_EQ(file_extension(u"a.MP3"_s), u".MP3");
    // A name that only starts with a dot, or that ends in a dot, has no extension; otherwise only
    // the last dot counts.
    EXPECT_EQ(file_extension(u".hidden"_s), u"");
    EXPECT_EQ(file_extension(u"name."_s), u"");
    EXPECT_EQ(file_extension(u"live.take2.mp3"_s), u".mp3");
    EXPECT_EQ(lrc_path_for_audio(u"/m/song.flac"_s), u"/m/song.lrc");
    EXPECT_EQ(lrc_path_for_audio(u"/m/live.take2.mp3"_s), u"/m/live.take2.lrc");
    // A dot in a folder name is not taken as an extension.
    EXPECT_EQ(lrc_path_for_audio(u"/m.d/noext"_s), u"/m.d/noext.lrc");
}

TEST(FileNamesTest, NaturalFilenameOrder)
{
    QStringList names = {u"Track 10.mp3"_s, u"track 2.mp3"_s,   u"Track 2b.mp3"_s,
                         u"Track.mp3"_s,    u"Track 02.flac"_s, u"Track １.mp3"_s};
    // Full-width １ counts as the digit 1. In the 02/2 tie, .flac sorts before .mp3, and Track.mp3
    // comes last because a space sorts before a dot.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return natural_filename_key(a, {}) < natural_filename_key(b, {});
    });
    // Digit runs compare by value, so "02" and "2" tie and the rest of the name decides.
    EXPECT_EQ(names, (QStringList{u"Track １.mp3"_s, u"Track 02.flac"_s, u"track 2.mp3"_s, u"Track 2b.mp3"_s,
                                  u"Track 10.mp3"_s, u"Track.mp3"_s}));
    // An empty name falls back to the file name in the path.
    EXPECT_EQ(natural_filename_key({}, u"/x/A1.mp3"_s), NaturalKey(u"a1.MP3"_s));
}

// Plain ASCII takes a shortcut past Qt's Unicode tables: it must fold exactly as they do.
TEST(FileNamesTest, CaseFoldingMatchesUnicode)
{
    for (const QString &text :
         {u""_s, u"already folded/01 song.mp3"_s, u"/Music/AZ az @[`{/Track 10.MP3"_s, u"\x7fZ"_s,
          u"Ärger/Ǆ/ΣΑΣ/ＡＢ.flac"_s, u"MIXED ascii then Ω"_s, u"𐐀 Deseret"_s}) {
        // Empty text, pure ASCII, ASCII mixed with other characters, and characters outside the
        // BMP must all fold as toCaseFolded does.
        EXPECT_EQ(case_fold(text), text.toCaseFolded()) << text.toStdString();
    }
    const QString lower = u"nothing to fold"_s;
    EXPECT_EQ(case_fold(lower).constData(), lower.constData()); // shared, not copied
}

} // namespace
