/*
 * Checks how stored settings are read back, normalised and moved over from older stores. Each test
 * writes values into its own INI store in a temporary folder, then reads them through
 * SettingsReader or the free normaliser functions. The expected results are defaults written out
 * here by hand. The migration tests show that a key is copied only when the current store lacks
 * it, that an earlier legacy store wins over a later one, and that the legacy stores are only
 * read.
 */
#include "core/playlist_store.h"
#include "core/settings_keys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// A settings store of its own for each test, in INI files under a temporary folder.
class SettingsTest : public ::testing::Test
{
protected:
    // The same name always opens the same file, so reusing a name inside a loop carries over
    // earlier values unless the test clears them.
    std::unique_ptr<QSettings> store(const QString &name)
    {
        return std::make_unique<QSettings>(dir.filePath(name + u".ini"_s), QSettings::IniFormat);
    }
    // Removed with its files when the fixture is destroyed, so no store outlives its test.
    QTemporaryDir dir;
};

TEST_F(SettingsTest, LegacyMigrationPriorities)
{
    auto current = store(u"current"_s);
    auto first = store(u"first"_s);
    auto second = store(u"second"_s);
    current->setValue(u"ui/language"_s, u"en"_s);
    first->setValue(u"ui/language"_s, u"ja"_s);
    second->setValue(u"ui/language"_s, u"ja"_s);
    first->setValue(u"appearance/theme"_s, u"pink"_s);
    second->setValue(u"appearance/theme"_s, u"blue"_s);
    second->setValue(u"playback/volume"_s, 55);
    second->setValue(u"tags/title_suffixes"_s, QStringList{u"(a)"_s, u"(b)"_s});

    // Three keys are copied. The language is skipped because the current store already has "en".
    // The theme comes from the first store ("pink" beats "blue"). The volume and suffix list exist
    // only in the second store.
    EXPECT_EQ(migrate_legacy_settings(*current, {first.get(), second.get()}), 3);
    EXPECT_EQ(current->value(u"ui/language"_s).toString(), u"en");
    EXPECT_EQ(current->value(u"appearance/theme"_s).toString(), u"pink");
    EXPECT_EQ(current->value(u"playback/volume"_s).toInt(), 55);
    EXPECT_EQ(current->value(u"tags/title_suffixes"_s).toStringList(), (QStringList{u"(a)"_s, u"(b)"_s}));

    // A second start copies nothing more, and the legacy stores are left untouched.
    EXPECT_EQ(migrate_legacy_settings(*current, {first.get(), second.get()}), 0);
    EXPECT_EQ(first->value(u"ui/language"_s).toString(), u"ja");
    // The second store still holds all four of its keys, so migration copies but never removes.
    EXPECT_EQ(second->allKeys().size(), 4);
}

// The default store and the two legacy ones, as the program opens them, live in the test's
// private XDG_CONFIG_HOME.
TEST_F(SettingsTest, MigrationWithTheNativeStores)
{
    // Comes before any default-constructed QSettings, since those take their location from the
    // application identity.
    set_application_identity();
    {
        // Each temporary QSettings is destroyed at the end of its statement, which writes its
        // value out before migration reads it.
        QSettings(u"marrowfen"_s, u"Vellora"_s).setValue(u"playback/order"_s, u"shuffle"_s);
        QSettings(u"Lirabel"_s, u"Lirabel Player"_s).setValue(u"playback/order"_s, u"continuous"_s);
        QSettings(u"Lirabel"_s, u"Lirabel Player"_s).setValue(u"playback/repeat"_s, u"all"_s);
    }
    ASSERT_TRUE(QSettings().fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    // Two keys land. The order "shuffle" from the first store wins over "continuous", and the
    // repeat mode exists only in the second store. A repeat run then finds nothing new.
    EXPECT_EQ(migrate_legacy_settings(), 2);
    EXPECT_EQ(migrate_legacy_settings(), 0);
    QSettings current;
    EXPECT_EQ(current.value(u"playback/order"_s).toString(), u"shuffle");
    EXPECT_EQ(current.value(u"playback/repeat"_s).toString(), u"all");
    // Empties the default store that the migration filled.
    current.clear();
}

TEST_F(SettingsTest, BooleanRule)
{
    // Only "1", "on", "yes" and "true" count as true, in any letter case but without trimming,
    // plus a real boolean true. So " yes", "y", empty text and an invalid QVariant all read false.
    const std::pair<QVariant, bool> cases[] = {
        {u"1"_s, true}, {u"on"_s, true},     {u"YES"_s, true},  {u"True"_s, true},
        {true, true},   {u"0"_s, false},     {u"off"_s, false}, {u" yes"_s, false},
        {u""_s, false}, {QVariant(), false}, {false, false},    {u"y"_s, false},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(setting_to_bool(value), expected) << value.toString().toStdString();
}

// The documented defaults, written out here rather than taken from the code under test.
const QStringList DOCUMENTED_TITLE_SUFFIXES = {u"(off vocal)"_s, u"(instrumental)"_s};
const QStringList DOCUMENTED_GENRES = {
    u"Anime"_s,      u"SoundTrack"_s, u"Pop"_s,     u"Rock"_s,   u"Alternative"_s,  u"Indie"_s,
    u"Electronic"_s, u"Dance"_s,      u"House"_s,   u"Techno"_s, u"Trance"_s,       u"Ambient"_s,
    u"Classical"_s,  u"Jazz"_s,       u"Blues"_s,   u"R&B"_s,    u"Soul"_s,         u"Funk"_s,
    u"Hip-Hop"_s,    u"Metal"_s,      u"Punk"_s,    u"Folk"_s,   u"Country"_s,      u"Reggae"_s,
    u"Latin"_s,      u"World"_s,      u"New Age"_s, u"Vocal"_s,  u"Instrumental"_s, u"Game Music"_s,
};
const QStringList DOCUMENTED_TAG_KEYS = {u"title"_s,      u"artist"_s,    u"album"_s, u"genre"_s,
                                         u"discnumber"_s, u"disctotal"_s, u"track"_s, u"tracktotal"_s};

// Keeps the columns' order, so comparisons against it also check the order.
QStringList keys_of(const std::vector<TagColumn> &columns)
{
    QStringList keys;
    for (const TagColumn &column : columns)
        keys << column.key;
    return keys;
}

TEST_F(SettingsTest, AbsentKeysGiveTheDefaults)
{
    auto settings = store(u"empty"_s);
    const SettingsReader read(*settings);
    EXPECT_EQ(read.language(), u"en");
    EXPECT_EQ(read.theme(), u"dark");
    EXPECT_EQ(read.visualizer_mode(), u"waveform");
    EXPECT_EQ(read.background_image(), u"");
    EXPECT_EQ(read.filename_pattern(), u"off");
    EXPECT_EQ(read.title_suffixes(), DOCUMENTED_TITLE_SUFFIXES);
    EXPECT_FALSE(read.title_suffix_insert_space());
    EXPECT_EQ(read.genre_suggestions(), DOCUMENTED_GENRES);
    EXPECT_EQ(keys_of(read.tag_columns()), DOCUMENTED_TAG_KEYS);
    EXPECT_EQ(read.bulk_tag_keys(read.tag_columns()), (QStringList{u"artist"_s, u"album"_s, u"genre"_s}));
    EXPECT_TRUE(read.header_state().isEmpty());
    EXPECT_TRUE(read.window_geometry().isEmpty());
    EXPECT_EQ(read.volume(), 80);
    EXPECT_EQ(read.play_order(), u"continuous");
    EXPECT_EQ(read.repeat_mode(), u"off");
    EXPECT_FALSE(read.gapless());
    EXPECT_EQ(read.output_mode(), OutputMode::Shared);
    EXPECT_EQ(read.active_playlist(), u"再生キュー");
}

// Shows the fallbacks. The unknown order "random" gives "continuous", and unparseable column JSON
// gives the default columns. A header state stored as the number 12 reads as empty, and
// "Exclusive" does not yield exclusive output.
TEST_F(SettingsTest, StoredValuesAreNormalised)
{
    auto settings = store(u"stored"_s);
    settings->setValue(u"appearance/theme"_s, u"PINK"_s);
    settings->setValue(u"appearance/seek_visualizer"_s, u"  Spectrum "_s);
    settings->setValue(u"playback/volume"_s, u"55"_s);
    settings->setValue(u"playback/order"_s, u"random"_s);
    settings->setValue(u"playback/repeat"_s, u"one"_s);
    settings->setValue(u"playback/output_mode"_s, u"Exclusive"_s);
    settings->setValue(u"playback/gapless"_s, true);
    settings->setValue(u"tags/table_columns"_s, u"not json ["_s);
    settings->setValue(u"table/header_state"_s, 12);
    settings->sync();

    // Read back through a fresh object, as after a restart: INI turns every scalar into text.
    QSettings reopened(settings->fileName(), QSettings::IniFormat);
    const SettingsReader read(reopened);
    EXPECT_EQ(read.theme(), u"pink");
    EXPECT_EQ(read.visualizer_mode(), u"spectrum");
    EXPECT_EQ(read.volume(), 55);
    EXPECT_EQ(read.play_order(), u"continuous");
    EXPECT_EQ(read.repeat_mode(), u"one");
    EXPECT_EQ(read.output_mode(), OutputMode::Shared);
    EXPECT_TRUE(read.gapless());
    EXPECT_EQ(read.tag_columns(), default_tag_columns());
    EXPECT_TRUE(read.header_state().isEmpty());
}

TEST_F(SettingsTest, ThemeAndVisualizerNormalisers)
{
    EXPECT_EQ(normalize_theme(u"YELLOW"_s), u"yellow");
    // Theme names are only lowercased, and anything unknown becomes "dark". Visualizer modes are
    // trimmed and lowercased, and unknown ones become "waveform".
    EXPECT_EQ(normalize_theme(u" blue"_s), u"dark"); // theme names are not trimmed
    EXPECT_EQ(normalize_theme(u"purple"_s), u"dark");
    EXPECT_EQ(normalize_theme(QVariant()), u"dark");
    EXPECT_EQ(normalize_visualizer_mode(u" OFF "_s), u"off");
    EXPECT_EQ(normalize_visualizer_mode(u"bars"_s), u"waveform");
}

TEST_F(SettingsTest, VolumeReadingsAreClampedIntegers)
{
    // Results are clamped to 0..100. Text is accepted with surrounding spaces, but non-integer
    // text such as "5.5" or "loud" gives the default 80.
    const std::pair<QVariant, int> cases[] = {
        {55, 55}, {u"55"_s, 55}, {u" 7 "_s, 7}, {150, 100}, {-3, 0}, {u"loud"_s, 80}, {u"5.5"_s, 80},
    };
    for (const auto &[value, expected] : cases) {
        auto settings = store(u"volume"_s);
        settings->setValue(u"playback/volume"_s, value);
        EXPECT_EQ(SettingsReader(*settings).volume(), expected) << value.toString().toStdString();
    }
}

TEST_F(SettingsTest, FileNamePatternFallsBackToTheLegacyKey)
{
    struct Case
    {
        QVariant pattern;
        QVariant legacy;
        const char *expected;
        QVariant custom = {};
    };
    // Rules these cases trace. A known pattern wins over the legacy flag. An absent or unknown
    // pattern falls back to that flag, where true gives track_title and false or absent gives off.
    // "custom" with a blank custom pattern counts as unknown, so the flag "true" gives
    // track_title.
    const Case cases[] = {
        {QVariant(), u"YES"_s, "track_title"},
        {QVariant(), QVariant(), "off"},
        {u"rename"_s, QVariant(), "off"},
        {u"bogus"_s, u"true"_s, "track_title"},
        {u"disc_track_title"_s, u"false"_s, "disc_track_title"},
        {u"off"_s, u"true"_s, "off"},
        {u"custom"_s, u"true"_s, "custom", u" %artist% - %title% "_s},
        {u"custom"_s, u"true"_s, "track_title", u"  "_s}, // no pattern stored: as an unknown value
        {u"track_title"_s, u"true"_s, "track_title", u"%title%"_s},
    };
    for (const Case &c : cases) {
        auto settings = store(u"pattern"_s);
        // Needed because every case reuses the "pattern" file, and keys from the previous case
        // would otherwise remain.
        settings->clear();
        if (c.pattern.isValid())
            settings->setValue(u"tags/filename_pattern"_s, c.pattern);
        if (c.legacy.isValid())
            settings->setValue(u"tags/auto_rename_files"_s, c.legacy);
        if (c.custom.isValid())
            settings->setValue(u"tags/filename_custom_pattern"_s, c.custom);
        EXPECT_EQ(SettingsReader(*settings).filename_pattern(), QLatin1StringView(c.expected));
        if (c.custom.isValid()) {
            // The stored custom pattern comes back trimmed.
            EXPECT_EQ(SettingsReader(*settings).custom_filename_pattern(), c.custom.toString().trimmed());
        }
    }
}

TEST_F(SettingsTest, TextListNormalisers)
{
    EXPECT_EQ(normalize_title_suffixes(u"(live)"_s), QStringList{u"(live)"_s});
    // Entries are trimmed and empty ones dropped. Duplicates are compared without letter case and
    // the first spelling is kept, so "(A)" goes.
    EXPECT_EQ(normalize_title_suffixes(QStringList{u" (a) "_s, u"(A)"_s, u""_s, u"(b)"_s}),
              (QStringList{u"(a)"_s, u"(b)"_s}));
    // A list left empty after trimming falls back to the documented defaults.
    EXPECT_EQ(normalize_title_suffixes(QStringList{u" "_s}), DOCUMENTED_TITLE_SUFFIXES);
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << u"(s%1)"_s.arg(i);
    // Title suffixes are cut at MAX_TITLE_SUFFIXES, while genre suggestions keep all 25 entries.
    EXPECT_EQ(normalize_title_suffixes(many), many.mid(0, MAX_TITLE_SUFFIXES));
    EXPECT_EQ(normalize_genre_suggestions(many), many); // no count limit
    EXPECT_EQ(normalize_genre_suggestions(QVariant()), DOCUMENTED_GENRES);
}

TEST_F(SettingsTest, TagColumnsAndBulkKeysFromSettings)
{
    auto settings = store(u"columns"_s);
    // Keys are lowercased, and an object's "ja" label is kept. A bare string gets a built-in
    // label, and the unknown key "nope" is dropped, which leaves two columns.
    settings->setValue(
        u"tags/table_columns"_s,
        QString::fromUtf8(R"([{"key": "Genre", "ja": "ジャンル名"}, "artist", {"key": "nope"}])"));
    settings->setValue(u"tags/bulk_edit_tags"_s, u"[\"ARTIST\", \"album\", \"genre\"]"_s);
    const SettingsReader read(*settings);
    const auto columns = read.tag_columns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0], (TagColumn{u"genre"_s, QString::fromUtf8("ジャンル名")}));
    EXPECT_EQ(columns[1], (TagColumn{u"artist"_s, QString::fromUtf8("アーティスト")}));
    // "album" is dropped because it is not a column, and the remaining keys follow the column
    // order rather than the stored order.
    EXPECT_EQ(read.bulk_tag_keys(columns), (QStringList{u"genre"_s, u"artist"_s}));

    // A non-text value is taken as it is.
    settings->setValue(u"tags/table_columns"_s, QStringList{u"title"_s});
    ASSERT_EQ(read.tag_columns().size(), 1u);
    EXPECT_EQ(read.tag_columns()[0].key, u"title");
}

} // namespace
