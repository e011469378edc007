/*
 * Tests the tag vocabulary and its English and default Japanese names, how a JSON column setting
 * is cleaned into a list of TagColumn, and how a list of bulk tag keys is narrowed to the
 * configured columns.
 */
#include "core/tag_schema.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

TEST(TagSchemaTest, VocabularyAndNames)
{
    // Counting through a set means a duplicate key in TAG_KEYS would bring the number below 82.
    QSet<QStringView> unique(TAG_KEYS.begin(), TAG_KEYS.end());
    EXPECT_EQ(unique.size(), 82); // the 78 tags and the four ReplayGain values
    EXPECT_TRUE(is_tag_key(u"rating wmp"));
    EXPECT_TRUE(is_tag_key(u"unsycedlyrics"));
    // Only exact vocabulary spellings count: "unsycedlyrics" is a key, "lyrics" is not.
    EXPECT_FALSE(is_tag_key(u"lyrics"));

    // A key without its own label falls back to the key: netradioowner gives itself in both
    // languages, discnumber gives Disc in both.
    const std::tuple<const char *, const char *, const char *> names[] = {
        {"album", "Album", "アルバム"},
        {"discnumber", "Disc", "Disc"},
        {"disctotal", "Disc Total", "Disc合計"},
        {"track", "Track", "Track"},
        {"rating wmp", "Rating WMP", "評価 WMP"},
        {"netradioowner", "netradioowner", "netradioowner"},
        {"wwwpayment", "wwwpayment", "wwwpayment"},
        {"year", "year", "年"},
        {"ituesmediatype", "ituesmediatype", "iTunesメディア形式"},
        {"replaygain_track_gain", "Track Gain", "トラックゲイン"},
        {"replaygain_album_gain", "Album Gain", "アルバムゲイン"},
    };
    for (const auto &[key, english, japanese] : names) {
        EXPECT_EQ(english_tag_name(QString::fromUtf8(key)), QString::fromUtf8(english));
        EXPECT_EQ(default_japanese_tag_name(QString::fromUtf8(key)), QString::fromUtf8(japanese));
    }
}

TEST(TagSchemaTest, NormalizeTagColumns)
{
    // Any input that is not an array falls back to the defaults, while an empty array means no
    // columns.
    EXPECT_EQ(normalize_tag_columns(Json()), default_tag_columns());
    EXPECT_EQ(normalize_tag_columns(Json::object()), default_tag_columns());
    EXPECT_EQ(normalize_tag_columns(Json("title")), default_tag_columns());
    EXPECT_TRUE(normalize_tag_columns(Json::array()).empty());

    // "Title" is kept as title, and the later duplicate title with "X" is dropped; "bogus" and 42
    // are dropped; " ALBUM " becomes album, and its blank "ja" falls back to アルバム.
    const Json mixed = Json::parse(R"(["Title", {"key": "title", "ja": "X"}, "bogus", {"key": "artist"},
                                      42, {"key": " ALBUM ", "ja": "  "}])");
    const std::vector<TagColumn> expected = {
        {u"title"_s, u"タイトル"_s}, {u"artist"_s, u"アーティスト"_s}, {u"album"_s, u"アルバム"_s}};
    EXPECT_EQ(normalize_tag_columns(mixed), expected);

    const auto defaults = default_tag_columns();
    ASSERT_EQ(defaults.size(), 8u);
    const char *documented[] = {"title",      "artist",    "album", "genre",
                                "discnumber", "disctotal", "track", "tracktotal"};
    for (std::size_t i = 0; i < defaults.size(); ++i)
        EXPECT_EQ(defaults[i].key, QString::fromUtf8(documented[i])) << i;
    EXPECT_EQ(defaults[6], (TagColumn{u"track"_s, u"Track"_s}));
    // The defaults survive a round trip through JSON.
    EXPECT_EQ(normalize_tag_columns(tag_columns_to_json(defaults)), defaults);
}

TEST(TagSchemaTest, NormalizeBulkTagKeys)
{
    const std::vector<TagColumn> columns =
        normalize_tag_columns(Json::parse(R"(["title", "genre", "artist"])"));
    // Null input gives the columns minus title.
    EXPECT_EQ(normalize_bulk_tag_keys(Json(), columns), (QStringList{u"genre"_s, u"artist"_s}));
    // album is dropped because no column holds it, and artist comes out only once.
    EXPECT_EQ(normalize_bulk_tag_keys(Json::parse(R"(["ARTIST", "title", "artist", "album"])"), columns),
              (QStringList{u"title"_s, u"artist"_s}));
    // A string, unlike the column setting, gives nothing rather than a default.
    EXPECT_TRUE(normalize_bulk_tag_keys(Json("artist"), columns).isEmpty());
    EXPECT_TRUE(normalize_bulk_tag_keys(Json::array(), columns).isEmpty());
    EXPECT_TRUE(normalize_bulk_tag_keys(Json(), {}).isEmpty());
}

} // namespace
