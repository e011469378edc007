/*
 * Tests how file names and tags turn into each other and how renames are checked and carried out.
 * A TagsFromNamePattern reads tag values out of an existing path. A NameFromTagsPattern builds a
 * new relative name from a Track's tags, making each part fit Windows rules and the path limit.
 * plan_renames uses that name to work out each destination and mark clashes, looking the disk up
 * through FolderNames listings. move_files_with_sidecars then moves the files with their sidecars,
 * and reversed_moves gives the list that undoes it. Tests that touch the disk work inside a
 * QTemporaryDir, so every file they create is removed afterwards.
 */
#include "core/batch_rename.h"
#include "core/i18n.h"
#include "core/name_patterns.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <system_error>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// Flattens a match result into one string, so a whole case is checked with one comparison and a
// failure prints readably. An empty optional gives "(no match)". Otherwise the pairs are joined in
// the order TagValues yields them.
QString values_text(const std::optional<TagValues> &values)
{
    if (!values)
        return u"(no match)"_s;
    QStringList parts;
    // The expected strings list keys in pattern order, not sorted order. In "discnumber=2 |
    // track=05 | title=Outro", title would sort before track, so these cases depend on TagValues
    // keeping the order of the pattern.
    for (const auto &[key, value] : *values)
        parts << key + u'=' + value;
    return parts.join(u" | "_s);
}

TEST(NamePatternsTest, TagsFromFileNames)
{
    struct Case
    {
        QString pattern, path, expected;
    };
    // The table also covers aliases and case. %disc% is stored as discnumber and %tracknumber% as
    // track, while %TITLE% and %Year% match regardless of case. %dummy% consumes text but yields
    // no key, and a backslash path is split into folders just like a slash path.
    const Case cases[] = {
        {u"%track% - %title%"_s, u"/m/03 - Intro.mp3"_s, u"track=03 | title=Intro"_s},
        // The first placeholder takes as little as it can: the rest stays in the title.
        {u"%track% - %title%"_s, u"/m/03 - Artist - Title.flac"_s, u"track=03 | title=Artist - Title"_s},
        {u"%artist% - %title%"_s, u"/m/Band - Song.ogg"_s, u"artist=Band | title=Song"_s},
        {u"%track%. %artist% - %title%"_s, u"/m/7. Band - Song.mp3"_s,
         u"track=7 | artist=Band | title=Song"_s},
        {u"%disc%-%track% %title%"_s, u"/m/2-05 Outro.m4a"_s, u"discnumber=2 | track=05 | title=Outro"_s},
        {u"%albumartist%/%album%/%track% %title%"_s, u"/music/Band/Live 1999/01 Start.mp3"_s,
         u"albumartist=Band | album=Live 1999 | track=01 | title=Start"_s},
        {u"%album%/%dummy% - %title%"_s, u"C:\\Music\\Best\\x1 - Song.mp3"_s, u"album=Best | title=Song"_s},
        {u"%TITLE% (%Year%)"_s, u"/m/Song (1999).wav"_s, u"title=Song | year=1999"_s},
        {u"%rating wmp% %comment%"_s, u"/m/5 great.mp3"_s, u"rating wmp=5 | comment=great"_s},
        {u"%tracknumber%_%title%"_s, u"/m/01_夜明けの歌.flac"_s, u"track=01 | title=夜明けの歌"_s},
        {u"%track%　%artist%／%title%"_s, u"/m/０３　アーティスト／タイトル.mp3"_s,
         u"track=０３ | artist=アーティスト | title=タイトル"_s},
        {u"%title%"_s, u"/m/.hidden"_s, u"title=.hidden"_s}, // no extension: the whole name
        // Names that do not match.
        {u"%track% - %title%"_s, u"/m/Intro.mp3"_s, u"(no match)"_s},
        {u"%track% - %title%"_s, u"/m/03 - .mp3"_s, u"(no match)"_s},
        {u"%artist%/%album%/%title%"_s, u"Only.mp3"_s, u"(no match)"_s},
        {u"%artist% - %title%"_s, u"/m/A/B - C/Song.mp3"_s,
         u"(no match)"_s}, // only the file's own name is read
    };
    for (const Case &c : cases) {
        // Each case builds its own pattern, so a pattern that throws fails only its own row.
        const TagsFromNamePattern pattern(c.pattern);
        EXPECT_EQ(values_text(pattern.match(c.path)), c.expected)
            << c.pattern.toStdString() << " on " << c.path.toStdString();
    }
    // keys() lists the stored keys in pattern order and leaves out %dummy%, even at the end of the
    // pattern.
    EXPECT_EQ(TagsFromNamePattern(u"%artist%/%track% %title% %dummy%"_s).keys(),
              (QStringList{u"artist"_s, u"track"_s, u"title"_s}));
}

// The reading pattern refuses empty or blank text, an unclosed placeholder, an unknown key, and
// two placeholders with nothing between them (where no split point exists). It also refuses an
// empty folder part and a trailing slash. The building pattern refuses a width that is not a
// number or is zero, plus an unknown key and an empty folder part.
TEST(NamePatternsTest, PatternsThatCannotBeUsed)
{
    const QString bad[] = {
        u""_s,           u"   "_s,     u"%title"_s, u"%nosuchkey% - x"_s, u"%track%%title%"_s,
        u"a//%title%"_s, u"%title%/"_s};
    for (const QString &pattern : bad)
        EXPECT_THROW(TagsFromNamePattern{pattern}, PatternError) << pattern.toStdString();
    const QString bad_names[] = {u""_s, u"%title:x%"_s, u"%title:0%"_s, u"%nosuchkey%"_s,
                                 u"%album%//%title%"_s};
    for (const QString &pattern : bad_names)
        EXPECT_THROW(NameFromTagsPattern{pattern}, PatternError) << pattern.toStdString();
}

// The Track's second argument is the file name taken from the path. Tags go in through
// set_tag_value in the map's key order.
Track record(const QString &path, std::map<QString, QString> tags)
{
    Track track(path, QFileInfo(path).fileName());
    for (const auto &[key, value] : tags)
        track.set_tag_value(key, value);
    return track;
}

TEST(NamePatternsTest, NamesFromTags)
{
    // The language is pinned first, so the outcome does not depend on whatever an earlier test
    // left set.
    set_language(u"en"_s);
    struct Case
    {
        QString pattern;
        std::map<QString, QString> tags;
        QString expected;
        // Expected fixes are compared as an ordered list, so both the order and the absence of
        // duplicates matter.
        std::vector<NameFix> fixes;
    };
    // Every case builds from "/music/old name.FLAC" with row 7, so the extension comes out as
    // ".flac" in lower case. Width 2 pads "3" to "03" and width 3 cuts "0012" to "012". Full-width
    // digits and letters fold to ASCII. A missing track uses the row number 7. A trailing dot of
    // "T.N.T." is trimmed before ".flac" is added, which is reported as EdgesTrimmed.
    const Case cases[] = {
        {u"%artist% - %title%"_s,
         {{u"artist"_s, u"Band"_s}, {u"title"_s, u"Song"_s}},
         u"Band - Song.flac"_s,
         {}},
        {u"%track:2% %title%"_s, {{u"track"_s, u"3"_s}, {u"title"_s, u"Song"_s}}, u"03 Song.flac"_s, {}},
        {u"%track:3%"_s, {{u"track"_s, u"0012"_s}}, u"012.flac"_s, {}},
        {u"%track:2% %title%"_s,
         {{u"track"_s, u"１２"_s}, {u"title"_s, u"Ｓｏｎｇ"_s}},
         u"12 Song.flac"_s,
         {}},
        {u"%track:2%"_s, {{u"track"_s, u"A1"_s}}, u"A1.flac"_s, {}}, // not a number: left as it is
        {u"%track:2% %title%"_s, {{u"title"_s, u"Song"_s}}, u"07 Song.flac"_s, {}}, // the row's number
        {u"%albumartist%/%album%/%disc%-%track:2% %title%"_s,
         {{u"albumartist"_s, u"Band"_s},
          {u"album"_s, u"Live"_s},
          {u"discnumber"_s, u"1"_s},
          {u"track"_s, u"4"_s},
          {u"title"_s, u"Song"_s}},
         u"Band/Live/1-04 Song.flac"_s,
         {}},
        {u"%artist%/%title%"_s, {{u"artist"_s, u"夜明け"_s}, {u"title"_s, u"歌"_s}}, u"夜明け/歌.flac"_s, {}},
        // A value's slash never makes a folder.
        {u"%artist% - %title%"_s,
         {{u"artist"_s, u"AC/DC"_s}, {u"title"_s, u"T.N.T."_s}},
         u"AC DC - T.N.T.flac"_s,
         {NameFix::CharactersReplaced, NameFix::EdgesTrimmed}},
        {u"%title%"_s, {{u"title"_s, u"con"_s}}, u"_con.flac"_s, {NameFix::ReservedName}},
        {u"%title%"_s, {{u"title"_s, u"aux.txt"_s}}, u"_aux.txt.flac"_s, {NameFix::ReservedName}},
        {u"%album%/%title%"_s, {{u"title"_s, u"Song"_s}}, u"_/Song.flac"_s, {NameFix::EmptyPart}},
        {u"%title%"_s, {}, u"old name.flac"_s, {NameFix::EmptyPart}}, // the current name stays
        {u"%title%"_s,
         {{u"title"_s, u"Tab\there\u0001"_s}},
         u"Tab here.flac"_s,
         {NameFix::CharactersReplaced}},
    };
    for (const Case &c : cases) {
        const Track track = record(u"/music/old name.FLAC"_s, c.tags);
        // The second argument to build is the row number, used only when the track has no track
        // tag.
        const BuiltName built = NameFromTagsPattern(c.pattern).build(track, 7);
        EXPECT_EQ(built.relative, c.expected) << c.pattern.toStdString();
        EXPECT_EQ(built.fixes, c.fixes) << c.pattern.toStdString();
    }
}

TEST(NamePatternsTest, UnsafeNameParts)
{
    // Every character no Windows file name may hold, and the control characters.
    for (const QChar forbidden : u"<>:\"/\\|?*"_s) {
        std::vector<NameFix> fixes;
        // A forbidden character becomes a space, and exactly one CharactersReplaced is reported.
        EXPECT_EQ(safe_name_part(u"a"_s + forbidden + u"b"_s, &fixes), u"a b"_s)
            << QString(forbidden).toStdString();
        EXPECT_EQ(fixes, std::vector<NameFix>{NameFix::CharactersReplaced});
    }
    // Every code point from 1 to 0x1F is replaced, and so is DEL (0x7F) on the next line.
    for (char16_t control = 1; control < 0x20; ++control)
        EXPECT_EQ(safe_name_part(u"a"_s + QChar(control) + u"b"_s), u"a b"_s) << int(control);
    EXPECT_EQ(safe_name_part(u"a\u007Fb"_s), u"a b"_s);

    // Device names, alone or with any extension, in any case.
    const QString devices[] = {u"CON"_s,  u"prn"_s,  u"Aux"_s,  u"NUL"_s,
                               u"COM1"_s, u"com9"_s, u"LPT1"_s, u"lpt9"_s};
    for (const QString &device : devices) {
        // A device name counts as reserved even with a space before its extension, as in "CON
        // .mp3". The fix is an underscore in front of the name.
        for (const QString &suffix : {u""_s, u".txt"_s, u".tar.gz"_s, u" .mp3"_s}) {
            std::vector<NameFix> fixes;
            const QString safe = safe_name_part(device + suffix, &fixes);
            EXPECT_TRUE(safe.startsWith(u'_'))
                << QString(device + suffix).toStdString() << " gave " << safe.toStdString();
            EXPECT_EQ(fixes, std::vector<NameFix>{NameFix::ReservedName})
                << QString(device + suffix).toStdString();
        }
    }
    // Only the numbers 1 to 9 make COM and LPT names reserved, and the bare name must match
    // exactly. So COM10, LPT0, CONSOLE, NULL and a prefixed name pass through unchanged.
    const QString not_devices[] = {u"COM10"_s, u"CONSOLE"_s, u"LPT0"_s, u"xCON.txt"_s, u"NULL"_s};
    for (const QString &name : not_devices)
        EXPECT_EQ(safe_name_part(name), name);

    // Dots and spaces are stripped from both ends, including runs that mix the two.
    const std::pair<QString, QString> trailing[] = {{u"Song..."_s, u"Song"_s},
                                                    {u"Song. . "_s, u"Song"_s},
                                                    {u"...Song"_s, u"Song"_s},
                                                    {u" Song "_s, u"Song"_s}};
    for (const auto &[input, expected] : trailing)
        EXPECT_EQ(safe_name_part(input), expected) << input.toStdString();
}

TEST(NamePatternsTest, LongPathsAreShortenedAtTheTitle)
{
    // The folder is "/music/" (7) plus 60 characters plus "/" (1), 68 in all. The wanted name is
    // 100 + 1 + 150 + 6 + 4 = 261 characters, so the full path would be 329.
    const QString folder = u"/music/"_s + QString(60, u'f') + u'/';
    Track track =
        record(folder + u"x.mp3"_s, {{u"artist"_s, QString(100, u'a')}, {u"title"_s, QString(150, u't')}});
    const BuiltName built = NameFromTagsPattern(u"%artist%/%title% [end]"_s).build(track, 1);
    // Shortening stops exactly at MAX_PATH_LENGTH. It cuts no more than it needs to, and the
    // artist folder and the literal " [end]" are kept whole.
    EXPECT_EQ(folder.size() + built.relative.size(), MAX_PATH_LENGTH);
    EXPECT_TRUE(built.relative.startsWith(QString(100, u'a') + u"/t"_s));
    EXPECT_TRUE(built.relative.endsWith(u"t [end].mp3"_s))
        << built.relative.toStdString(); // the title gave way
    EXPECT_EQ(built.fixes, std::vector<NameFix>{NameFix::Shortened});

    // Without a title in the pattern the end of the file's name gives way; the extension stays.
    track.path = u"/music/"_s + QString(200, u'f') + u"/x.mp3"_s;
    const BuiltName no_title = NameFromTagsPattern(u"%artist%"_s).build(track, 1);
    // Here the folder is 7 + 200 + 1 = 208 characters and the name "aaa…a.mp3" is 104. The end of
    // the artist is cut until the total equals the limit.
    EXPECT_EQ(208 + no_title.relative.size(), MAX_PATH_LENGTH);
    EXPECT_TRUE(no_title.relative.endsWith(u"a.mp3"_s));

    // A path within the limit is left alone.
    track.path = folder + u"x.mp3"_s;
    // 68 + 104 = 172 characters stays within the limit, so no fix is reported.
    EXPECT_TRUE(NameFromTagsPattern(u"%artist%"_s).build(track, 1).fixes.empty());
}

TEST(NamePatternsTest, PlansMarkCollisions)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    // Creates an empty file along with any missing parent folders, so each listed name exists on
    // disk.
    const auto touch = [&](const QString &name) {
        QDir().mkpath(QFileInfo(root + name).absolutePath());
        QFile file(root + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    for (const QString &name : {u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s, u"d.mp3"_s, u"d.lrc"_s, u"taken.mp3"_s,
                                u"Lyrics.lrc"_s, u"same.mp3"_s})
        touch(name);
    std::vector<Track> tracks = {
        record(root + u"a.mp3"_s, {{u"title"_s, u"One"_s}}),
        record(root + u"b.mp3"_s, {{u"title"_s, u"one"_s}}),     // the same name as row 1, ignoring case
        record(root + u"c.mp3"_s, {{u"title"_s, u"taken"_s}}),   // another file has that name
        record(root + u"d.mp3"_s, {{u"title"_s, u"Lyrics"_s}}),  // its sidecar's new name is taken
        record(root + u"same.mp3"_s, {{u"title"_s, u"SAME"_s}}), // letter case only: no rename, no collision
    };
    std::vector<RenameInput> inputs;
    for (const Track &track : tracks)
        inputs.push_back({&track, 1});
    const auto plan = plan_renames(inputs, NameFromTagsPattern(u"%title%"_s));
    ASSERT_EQ(plan.size(), 5u);
    // Rows 0 and 1 clash with each other even though the case differs. Row 2 clashes with the
    // existing taken.mp3. Row 3's own name is free, but d.lrc would become the existing
    // Lyrics.lrc.
    EXPECT_FALSE(plan[0].collision.isEmpty());
    EXPECT_FALSE(plan[1].collision.isEmpty());
    EXPECT_FALSE(plan[2].collision.isEmpty());
    EXPECT_FALSE(plan[3].collision.isEmpty());
    // same.mp3 to SAME.mp3 differs only in letter case, so it does not count as a clash with
    // itself.
    EXPECT_TRUE(plan[4].collision.isEmpty());
    EXPECT_TRUE(plan_has_collision(plan));
    EXPECT_EQ(plan[0].to, root + u"One.mp3"_s);

    // A folder part in the pattern yields a destination inside a folder that does not exist yet,
    // which is no clash.
    const auto clean = plan_renames({{&tracks[0], 1}}, NameFromTagsPattern(u"%title%/%title%"_s));
    EXPECT_FALSE(plan_has_collision(clean));
    EXPECT_EQ(clean[0].to, root + u"One/One.mp3"_s);
}

TEST(NamePatternsTest, FolderListingsAnswerAsTheDiskDoes)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    ASSERT_TRUE(QDir().mkpath(root + u"Album/Disc"_s));
    for (const QString &name : {u"Album/Song.mp3"_s, u"Album/.hidden"_s, u"top.flac"_s}) {
        QFile file(root + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The link points at a file that does not exist, yet its name is taken in the folder. The case
    // below expects it to count as existing.
    ASSERT_TRUE(QFile::link(root + u"gone.mp3"_s, root + u"Album/dangling.mp3"_s));

    // FolderNames answers from cached folder listings, compared without regard to case. It also
    // remembers folders found missing.
    FolderNames disk;
    const std::vector<std::pair<QString, bool>> cases = {
        {u"Album/Song.mp3"_s, true},
        {u"Album/SONG.MP3"_s, true}, // letter case ignored, as on Windows
        {u"Album/.hidden"_s, true},
        {u"Album/dangling.mp3"_s, true},
        {u"Album/Disc"_s, true},
        {u"album"_s, true},
        {u"top.flac"_s, true},
        {u"Album/Song.flac"_s, false},
        {u"Album/Disc/Song.mp3"_s, false},
        {u"Missing/Deeper/Song.mp3"_s, false},
        {u"Missing/Other/Song.mp3"_s, false}, // below a folder already known to be missing
        {u"top.flac/Song.mp3"_s, false},      // a file, not a folder
        {u"Album/Song.mp3/x"_s, false},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(disk.exists(root + name), expected) << name.toStdString();

    // The listings are a snapshot until forgotten.
    QFile later(root + u"Album/Later.mp3"_s);
    ASSERT_TRUE(later.open(QIODevice::WriteOnly));
    // The cached listing predates Later.mp3, so the new file is not seen.
    EXPECT_FALSE(disk.exists(root + u"Album/Later.mp3"_s));
    disk.forget();
    // After forget() the folder is listed again, and the lower-case name finds the new file.
    EXPECT_TRUE(disk.exists(root + u"Album/later.mp3"_s));
}

TEST(NamePatternsTest, MovesAreAllOrNothing)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(root + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    const auto read = [&](const QString &name) {
        QFile file(root + name);
        // A missing file reads back as "(missing)", so a failed check shows which file vanished.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    write(u"1.mp3"_s, "one");
    write(u"1.lrc"_s, "lyrics one");
    write(u"2.mp3"_s, "two");
    write(u"3.mp3"_s, "three");
    write(u"taken.lrc"_s, "other lyrics");

    // A refused list changes nothing: the third move's new name is the first one's old name.
    const std::vector<FileMove> refused = {{root + u"1.mp3"_s, root + u"A/B/one.mp3"_s},
                                           {root + u"2.mp3"_s, root + u"two.mp3"_s},
                                           {root + u"3.mp3"_s, root + u"1.mp3"_s}};
    // The list is checked before anything moves. The third destination is 1.mp3, which the first
    // move frees, so the call refuses the whole list and does not even create folder A.
    EXPECT_THROW(move_files_with_sidecars(refused), UserError);
    EXPECT_EQ(read(u"1.mp3"_s), "one");
    EXPECT_EQ(read(u"2.mp3"_s), "two");
    EXPECT_FALSE(QFileInfo::exists(root + u"A"_s));
    // Sidecar name taken.
    EXPECT_THROW(move_files_with_sidecars({{root + u"1.mp3"_s, root + u"taken.mp3"_s}}), UserError);
    EXPECT_EQ(read(u"1.lrc"_s), "lyrics one");

    // A failure halfway puts back what moved.
    int calls = 0;
    // The mover is called once per file, sidecars included: 1.mp3, 1.lrc and 2.mp3 make three
    // calls. The third throws after two renames have happened, and those two must be undone.
    const auto failing_third = [&](const QString &from, const QString &to) {
        if (++calls == 3)
            throw FileSystemError(std::make_error_code(std::errc::permission_denied), from);
        QFile::rename(from, to);
    };
    const std::vector<FileMove> moves = {{root + u"1.mp3"_s, root + u"A/B/one.mp3"_s},
                                         {root + u"2.mp3"_s, root + u"two.mp3"_s}};
    // The mover's FileSystemError reaches the caller as it was thrown.
    EXPECT_THROW(move_files_with_sidecars(moves, failing_third), FileSystemError);
    EXPECT_EQ(read(u"1.mp3"_s), "one");
    EXPECT_EQ(read(u"1.lrc"_s), "lyrics one");
    EXPECT_EQ(read(u"2.mp3"_s), "two");

    // Success: folders made, sidecar along; and back again.
    const auto made = move_files_with_sidecars(moves);
    // made has one entry per requested move; the sidecar is moved without an entry of its own.
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(read(u"A/B/one.mp3"_s), "one");
    EXPECT_EQ(read(u"A/B/one.lrc"_s), "lyrics one");
    EXPECT_EQ(read(u"two.mp3"_s), "two");
    EXPECT_FALSE(QFileInfo::exists(root + u"1.mp3"_s));
    // Undoing the moves carries the sidecar back as well.
    move_files_with_sidecars(reversed_moves(made));
    EXPECT_EQ(read(u"1.mp3"_s), "one");
    EXPECT_EQ(read(u"1.lrc"_s), "lyrics one");
    EXPECT_EQ(read(u"2.mp3"_s), "two");
    EXPECT_TRUE(QFileInfo(root + u"A/B"_s).isDir()); // folders left empty stay
}

} // namespace
