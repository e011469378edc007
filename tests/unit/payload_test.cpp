/*
 * Tests the JSON payload that carries the extra tags beside the core ones, along with the WMP
 * rating bytes and the detection of artwork types. Encoding writes only schema keys that are not
 * core tags and not ReplayGain. Decoding accepts loose input: it folds key case, turns numbers
 * into text, maps ratings to 0–5 stars and drops unusable input entirely. Image types come from
 * the content first, then from the file name or MIME text.
 */
#include "core/custom_tag_payload.h"
#include "core/image_types.h"
#include "core/tag_schema.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

TEST(PayloadTest, EncodesCompactOrderedJson)
{
    Track track(u"/a.mp3"_s, u"a.mp3"_s);
    EXPECT_EQ(encode_custom_tag_payload(track), u"{}");
    track.set_tag_value(u"albumartist"_s, u"歌手 \"A\""_s);
    track.set_tag_value(RATING_WMP_KEY, 3);
    // Setting custom_tags directly gets past set_tag_value, but encoding still drops the core key
    // title and the unknown key bogus.
    track.custom_tags.set(u"title"_s, u"ignored core key"_s);
    track.custom_tags.set(u"bogus"_s, u"not a schema key"_s);
    // ReplayGain values have their own fields: a copy in the payload would hide a later scan.
    track.set_tag_value(REPLAYGAIN_TRACK_GAIN_KEY, u"-6.52 dB"_s);
    EXPECT_EQ(encode_custom_tag_payload(track), uR"({"albumartist":"歌手 \"A\"","rating wmp":3})"_s);
    EXPECT_TRUE(decode_custom_tag_payload(R"({"replaygain_track_gain":"-1.00 dB"})").empty());
    track.set_tag_value(RATING_WMP_KEY, 0);
    // A rating of 0 is still written out rather than dropped.
    EXPECT_EQ(encode_custom_tag_payload(track), uR"({"albumartist":"歌手 \"A\"","rating wmp":0})"_s);
}

TEST(PayloadTest, DecodesLeniently)
{
    // Both "Comment" and "comment" fold to comment. The payload's title and nope are dropped,
    // which leaves four entries. The number 120 becomes the text "120", and the rating "9" is
    // capped at 5 stars.
    const CustomTags tags = decode_custom_tag_payload(
        R"({"Comment":"c1","title":"x","comment":"c2","bpm":120,"rating wmp":"9","nope":"y","mood":"😀"})");
    ASSERT_EQ(tags.size(), 4u);
    auto it = tags.begin();
    EXPECT_EQ(it->first, u"comment");
    EXPECT_EQ(it->second, QVariant(u"c2"_s)); // a later member with the same folded key wins, in place
    EXPECT_EQ((++it)->second, QVariant(u"120"_s));
    EXPECT_EQ((++it)->second, QVariant(5));
    EXPECT_EQ((++it)->second, QVariant(u"😀"_s));

    // Null, false, negative and non-numeric ratings give 0. A fraction is cut down, so 3.9 gives
    // 3, and padded text is trimmed first.
    const std::pair<QByteArray, int> ratings[] = {
        {R"({"rating wmp":null})", 0},  {R"({"rating wmp":false})", 0}, {R"({"rating wmp":3.9})", 3},
        {R"({"rating wmp":" 2 "})", 2}, {R"({"rating wmp":"x"})", 0},   {R"({"rating wmp":-4})", 0},
    };
    for (const auto &[payload, stars] : ratings)
        EXPECT_EQ(*decode_custom_tag_payload(payload).find(RATING_WMP_KEY), QVariant(stars))
            << payload.data();

    // Nesting far deeper than any payload needs is refused as a whole (copying such a value would
    // exhaust the stack); modest nesting is kept as text.
    const QByteArray deep = "{\"comment\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    // A top-level value that is not an object, text that is not JSON, empty input and over-deep
    // nesting all give an empty result.
    for (const QByteArray &payload :
         {QByteArray("[1,2]"), QByteArray("not json"), QByteArray(""), QByteArray("\"s\""), deep})
        EXPECT_TRUE(decode_custom_tag_payload(payload).empty()) << payload.left(40).data();
    // A nested value is kept as compact JSON text.
    EXPECT_EQ(*decode_custom_tag_payload(R"({"comment":[[1],{"a":[]}]})").find(u"comment"),
              QVariant(uR"([[1],{"a":[]}])"_s));
    // Invalid UTF-8 is replaced, not fatal.
    EXPECT_EQ(*decode_custom_tag_payload("{\"mood\":\"a\xff\"}").find(u"mood"), QVariant(u"a\uFFFD"_s));
}

TEST(PayloadTest, WmpRatingBytes)
{
    // The bands are 1–32 for one star, 33–96 for two, 97–162 for three, 163–225 for four and 226
    // and above for five. A byte of 0 or below gives 0, and bytes above 255 still give 5.
    const std::pair<qint64, int> cases[] = {{0, 0},   {1, 1},   {32, 1},  {33, 2},  {96, 2},  {97, 3},
                                            {162, 3}, {163, 4}, {225, 4}, {226, 5}, {255, 5}, {-7, 0},
                                            {999, 5}, {64, 2},  {128, 3}, {196, 4}};
    for (const auto &[byte, stars] : cases)
        EXPECT_EQ(wmp_rating_from_byte(byte), stars) << byte;
    // The byte written for each star count reads back as that count.
    for (int stars = 0; stars <= 5; ++stars)
        EXPECT_EQ(wmp_rating_from_byte(wmp_rating_byte(stars)), stars);
}

TEST(PayloadTest, ImageTypes)
{
    const QByteArray png("\x89PNG\r\n\x1A\n....", 12);
    const QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);
    // The content decides over the name: PNG bytes named x.jpg give image/png.
    EXPECT_EQ(detect_image_mime(png, u"x.jpg"_s), u"image/png");
    EXPECT_EQ(detect_image_mime("GIF89a..", u"x.png"_s), u"image/gif");
    EXPECT_EQ(detect_image_mime("BM....", {}), u"image/bmp");
    // Content it cannot identify falls back to the name, regardless of case. A name it does not
    // map, such as .webp, gives image/jpeg.
    EXPECT_EQ(detect_image_mime("????", u"x.PNG"_s), u"image/png");
    EXPECT_EQ(detect_image_mime("????", u"x.webp"_s), u"image/jpeg");

    EXPECT_EQ(artwork_file_extension(png, u"image/jpeg"_s), u".png"); // content wins
    EXPECT_EQ(artwork_file_extension(jpeg, u"image/png"_s), u".jpg");
    EXPECT_EQ(artwork_file_extension("GIF87a", {}), u".gif");
    EXPECT_EQ(artwork_file_extension(QByteArray("RIFF\0\0\0\0WEBPVP8", 15), {}), u".webp");
    EXPECT_EQ(artwork_file_extension(QByteArray("II*\0", 4), {}), u".tif");
    EXPECT_EQ(artwork_file_extension(QByteArray("MM\0*", 4), {}), u".tif");
    // The MIME text is matched after trimming, regardless of case and with its parameters ignored.
    // An unknown MIME falls back to .jpg.
    EXPECT_EQ(artwork_file_extension("????", u" Image/WebP ; q=1"_s), u".webp");
    EXPECT_EQ(artwork_file_extension("????", u"image/x-unknown"_s), u".jpg");
}

} // namespace
