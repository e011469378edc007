/*
 * Tests for Track's display texts, tag values, JSON forms, shared texts, playlist identity and
 * extension check. Most tests run a table of inputs through one function and compare the output.
 * cue_track builds a record that fills the cue fields and both tag maps; the playlist entry,
 * to_dict and identity tests reuse it. The last test checks that append_track_json writes exactly
 * the text the JSON tree's own dump gives.
 */
#include "core/json_line.h"
#include "core/track.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <stdexcept>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

TEST(TrackTest, FormatDuration)
{
    // Milliseconds are cut down to whole seconds: 187000 gives 187 s, shown as 3:07, and 999 gives
    // 0:00. Hours appear from 3600000, and negative values show 0:00.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0:00"},
        {999, "0:00"},
        {59'999, "0:59"},
        {187'000, "3:07"},
        {3'600'000, "1:00:00"},
        {3'725'000, "1:02:05"},
        {-5'000, "0:00"},
        {36'000'000, "10:00:00"},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(format_duration(ms), QLatin1StringView(text)) << ms;
}

TEST(TrackTest, QualityAndBitrateTexts)
{
    struct Case
    {
        qint64 rate, bits, channels, bitrate;
        const char *quality;
        const char *bitrate_text;
    };
    // With a bitrate, the second text shows kbps. Without one, it shows bits per sample, and a
    // zero rate drops the kHz part. The half-way values show that 320.5 kbps rounds to 320 and
    // 321.5 to 322. A zero bit depth is left out of the quality text.
    const Case cases[] = {
        {0, 0, 0, 0, "—", "—"},
        {44'100, 16, 2, 1'411'200, "44.1 kHz / 16 bit / 2 ch", "1411 kbps  •  44.1 kHz"},
        {96'000, 24, 2, 0, "96 kHz / 24 bit / 2 ch", "24 bit  •  96 kHz"},
        {2'822'400, 1, 2, 0, "2822.4 kHz / 1 bit / 2 ch", "1 bit  •  2822.4 kHz"},
        {48'000, 0, 1, 320'500, "48 kHz / 1 ch", "320 kbps  •  48 kHz"},
        {0, 0, 0, 321'500, "—", "322 kbps"},
    };
    for (const Case &c : cases) {
        Track track(u"/a.flac"_s, u"a.flac"_s);
        track.sample_rate = c.rate;
        track.bits_per_sample = c.bits;
        track.channels = c.channels;
        track.bitrate_bps = c.bitrate;
        EXPECT_EQ(track.quality_text(), QString::fromUtf8(c.quality));
        EXPECT_EQ(track.bitrate_frequency_text(), QString::fromUtf8(c.bitrate_text));
    }
}

TEST(TrackTest, TagValues)
{
    Track track(u"/music/a.mp3"_s, u"a.mp3"_s);
    // Surrounding spaces are trimmed, but the leading zero of "03" stays.
    track.set_tag_value(u"track"_s, u" 03 "_s);
    EXPECT_EQ(track.track_number, u"03");
    EXPECT_EQ(track.tag_value(u"track"_s), QVariant(u"03"_s));

    track.set_tag_value(u"comment"_s, u"hello"_s);
    track.set_tag_value(u"mood"_s, u"calm"_s);
    // Setting an existing key again keeps its first place in custom_tags. Text of only spaces
    // deletes the key, and tag_value of an absent key gives an empty QString.
    track.set_tag_value(u"comment"_s, u"changed"_s); // keeps its place
    ASSERT_EQ(track.custom_tags.size(), 2u);
    EXPECT_EQ(track.custom_tags.begin()->first, u"comment");
    track.set_tag_value(u"comment"_s, u"   "_s);
    EXPECT_FALSE(track.custom_tags.contains(u"comment"));
    EXPECT_EQ(track.tag_value(u"comment"_s), QVariant(QString()));

    // Each input is written through set_tag_value and read back as an integer from 0 to 5. "7" is
    // limited to 5, -2 to 0, and 3.9 is cut to 3, while text that is not a whole number, such as
    // "x" or "2.5", gives 0.
    const std::pair<QVariant, int> ratings[] = {
        {u"7"_s, 5}, {u"x"_s, 0}, {u" 3 "_s, 3}, {4, 4}, {-2, 0}, {3.9, 3}, {u"2.5"_s, 0}, {0, 0},
    };
    for (const auto &[input, expected] : ratings) {
        track.set_tag_value(RATING_WMP_KEY, input);
        ASSERT_TRUE(track.custom_tags.contains(RATING_WMP_KEY));
        EXPECT_EQ(track.tag_value(RATING_WMP_KEY), QVariant(expected)) << input.toString().toStdString();
    }
    // A raw set skips normalisation, yet tag_value still reads non-numeric text as 0, as it does
    // for an absent key.
    track.custom_tags.set(RATING_WMP_KEY, u"junk"_s);
    EXPECT_EQ(track.tag_value(RATING_WMP_KEY), QVariant(0));
    track.custom_tags.remove(RATING_WMP_KEY);
    EXPECT_EQ(track.tag_value(RATING_WMP_KEY), QVariant(0));
}

Track cue_track()
{
    Track track(u"/discs/Album.flac"_s, u"Album.flac"_s);
    track.title = u"二曲目"_s;
    track.track_number = u"02"_s;
    track.duration_ms = 183'500;
    track.sample_rate = 44'100;
    track.bits_per_sample = 16;
    track.channels = 2;
    track.codec = u"FLAC"_s;
    track.cue_path = u"/discs/Album.cue"_s;
    track.cue_start_ms = 241'000;
    track.cue_end_ms = 424'500;
    track.cue_tags.set(u"REM DATE"_s, u"1999"_s);
    track.custom_tags.set(u"comment"_s, u"c"_s);
    track.custom_tags.set(RATING_WMP_KEY, 4);
    return track;
}

TEST(TrackTest, PlaylistEntryForms)
{
    Track plain(u"/music/a.mp3"_s, u"a.mp3"_s);
    // A track with no cue data is stored as its path string alone.
    EXPECT_EQ(plain.to_playlist_entry(), Json("/music/a.mp3"));

    const Json entry = cue_track().to_playlist_entry();
    ASSERT_TRUE(entry.is_object());
    EXPECT_EQ(entry.begin().key(), "kind");
    EXPECT_EQ(entry["kind"], "cue_track");
    // One "kind" member plus one member for each TRACK_FIELDS name, in that order, makes 22.
    ASSERT_EQ(entry.size(), 22u);
    std::size_t i = 0;
    for (auto it = std::next(entry.begin()); it != entry.end(); ++it, ++i)
        EXPECT_EQ(it.key(), TRACK_FIELDS[i]);
    EXPECT_EQ(entry["custom_tags"]["rating wmp"], 4);
    EXPECT_EQ(entry["custom_tags"]["comment"], "c");

    // From the stored form and back again gives the same members in the same order.
    const Track restored = Track::from_dict(entry);
    // Reading the entry back and storing it again must give identical text, so from_dict keeps
    // every member and to_playlist_entry keeps the order.
    EXPECT_EQ(restored.to_playlist_entry().dump(), entry.dump());
}

TEST(TrackTest, ToDictCopiesTheMaps)
{
    Track track = cue_track();
    const Json dict = track.to_dict();
    // Changing the track after to_dict must not reach the JSON already made, and to_dict has no
    // "kind" member.
    track.custom_tags.set(u"comment"_s, u"later"_s);
    track.cue_tags.clear();
    EXPECT_EQ(dict["custom_tags"]["comment"], "c");
    EXPECT_EQ(dict["cue_tags"]["REM DATE"], "1999");
    EXPECT_FALSE(dict.contains("kind"));
}

TEST(TrackTest, FromDictReadsLeniently)
{
    // Each bad value falls back: "abc", null and true give 0, " +48000 " gives 48000, 2.9 gives 2
    // and "-12" gives -12. The number 7 becomes the text "7", and an array for cue_tags gives no
    // tags.
    const Json dict = Json::parse(R"({"kind": "cue_track", "path": "/a.wav", "filename": "a.wav",
        "duration_ms": "abc", "sample_rate": " +48000 ", "channels": 2.9, "bitrate_bps": null,
        "cue_start_ms": "-12", "cue_end_ms": true, "title": 7, "cue_tags": ["x"],
        "custom_tags": {"Rating WMP": "9", "rating wmp": "4", "comment": 5}, "unknown": 1})");
    const Track track = Track::from_dict(dict);
    EXPECT_EQ(track.path, u"/a.wav");
    EXPECT_EQ(track.duration_ms, 0);
    EXPECT_EQ(track.sample_rate, 48'000);
    EXPECT_EQ(track.channels, 2);
    EXPECT_EQ(track.bitrate_bps, 0);
    EXPECT_EQ(track.cue_start_ms, -12);
    EXPECT_EQ(track.cue_end_ms, 0);
    EXPECT_EQ(track.title, u"7");
    EXPECT_TRUE(track.cue_tags.empty());
    // Of the two rating keys, only the lower-case "rating wmp" is the one tag_value reads, giving
    // 4.
    EXPECT_EQ(track.tag_value(RATING_WMP_KEY), QVariant(4));
    ASSERT_NE(track.custom_tags.find(u"comment"), nullptr);
    EXPECT_EQ(*track.custom_tags.find(u"comment"), QVariant(u"5"_s));
    EXPECT_TRUE(track.custom_tags.contains(u"Rating WMP")); // keys are not case-folded here

    EXPECT_TRUE(Track::from_dict(Json::parse(R"({"path": "/a", "filename": "a", "custom_tags": []})"))
                    .custom_tags.empty());
    // A missing path or filename, or JSON that is not an object, throws std::invalid_argument.
    EXPECT_THROW(Track::from_dict(Json::parse(R"({"path": "/a"})")), std::invalid_argument);
    EXPECT_THROW(Track::from_dict(Json::parse(R"({"filename": "a"})")), std::invalid_argument);
    EXPECT_THROW(Track::from_dict(Json("/a")), std::invalid_argument);
}

// Records read by the thousand share their short numbers and codec names; no value changes.
TEST(TrackTest, CommonTextsAreSharedWithoutChangingValues)
{
    // Builds a separate buffer for each value, so equal data pointers afterwards can only come
    // from share_common_texts.
    const auto own_copy = [](const QString &text) { return QString(text.constData(), text.size()); };
    // Only one or two ASCII digits are shared. "100", a leading space, a letter and a full-width
    // digit are not.
    const std::pair<QString, bool> numbers[] = {{u"1"_s, true},   {u"07"_s, true}, {u"12"_s, true},
                                                {u"00"_s, true},  {u"99"_s, true}, {u"100"_s, false},
                                                {u" 3"_s, false}, {u"A"_s, false}, {u"０1"_s, false}};
    for (const auto &[text, shared] : numbers) {
        Track a(u"/m/a.flac"_s, u"a.flac"_s), b(u"/m/b.flac"_s, u"b.flac"_s);
        a.track_number = own_copy(text);
        b.track_number = own_copy(text);
        a.disc_total = own_copy(text);
        a.codec = own_copy(u"FLAC"_s);
        b.codec = own_copy(u"FLAC"_s);
        a.custom_tags.set(u"comment"_s, own_copy(u"x"_s));
        const Json before = a.to_dict();
        share_common_texts(a);
        share_common_texts(b);
        // Sharing must leave every value, including the custom tags, as it was.
        EXPECT_EQ(a.to_dict(), before) << text.toStdString();
        EXPECT_EQ(a.track_number.constData() == b.track_number.constData(), shared) << text.toStdString();
        EXPECT_EQ(a.codec.constData(), b.codec.constData());
    }
    Track other(u"/m/c.wma"_s, u"c.wma"_s);
    other.codec = u"Windows Media Audio 9"_s;
    share_common_texts(other);
    EXPECT_EQ(other.codec, u"Windows Media Audio 9");
}

TEST(TrackTest, PlaylistIdentity)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(u"Song.mp3"_s);
    QFile(real).open(QIODevice::WriteOnly);
    const QString link = dir.filePath(u"link.mp3"_s);
    ASSERT_TRUE(QFile::link(real, link));

    const auto identity = [](const QString &path) { return Track(path, u"x"_s).playlist_identity(); };
    // Identity ignores letter case, follows symbolic links and resolves "." and ".." parts.
    EXPECT_EQ(identity(real), identity(dir.filePath(u"SONG.MP3"_s)));
    EXPECT_EQ(identity(real), identity(link));
    EXPECT_EQ(identity(real), identity(dir.path() + u"/./sub/../Song.mp3"_s));
    // A path that does not exist still gives a stable, normalised identity.
    EXPECT_EQ(identity(dir.filePath(u"gone/A.mp3"_s)), identity(dir.filePath(u"gone/x/../a.mp3"_s)));

    // A cue track's identity starts with "cue:" and depends on its track number and cue start. The
    // image path is compared regardless of case.
    Track first = cue_track();
    Track second = cue_track();
    second.track_number = u"03"_s;
    EXPECT_NE(first.playlist_identity(), second.playlist_identity());
    second.track_number = u"02"_s;
    second.path = u"/DISCS/album.flac"_s;
    EXPECT_EQ(first.playlist_identity(), second.playlist_identity());
    EXPECT_TRUE(first.playlist_identity().startsWith(u"cue:"));
    second.cue_start_ms = 1;
    EXPECT_NE(first.playlist_identity(), second.playlist_identity());
}

TEST(TrackTest, SupportedExtensions)
{
    EXPECT_TRUE(has_supported_extension(u"/x/a.MP3"_s));
    EXPECT_TRUE(has_supported_extension(u"b.Opus"_s));
    EXPECT_FALSE(has_supported_extension(u"c.cue"_s));
    EXPECT_FALSE(has_supported_extension(u".flac"_s));
    EXPECT_FALSE(has_supported_extension(u"noext"_s));
    // The extension must follow a dot inside the file name itself, not a leading dot, a folder
    // name or a later suffix.
    EXPECT_FALSE(has_supported_extension(u"/x/.flac"_s));       // a dot that starts the name
    EXPECT_FALSE(has_supported_extension(u"/x.flac/readme"_s)); // a dot in a folder name
    EXPECT_FALSE(has_supported_extension(u"/x/a.mp3.bak"_s));
    EXPECT_TRUE(has_supported_extension(u"/x/..a.FlAc"_s));
    EXPECT_FALSE(has_supported_extension(u"/x/a.mp3\u00e9"_s));
}

// The streamed JSON of a record must be the very text of the tree's dump, whatever the fields hold.
TEST(TrackTest, StreamedJsonMatchesTheTreeDump)
{
    // Covers characters JSON must escape, control characters including NUL, lone surrogates, a
    // negative duration and the largest qint64.
    Track odd = cue_track();
    odd.title = u"quote \" back \\ slash / tab\t nl\n cr\r bs\b ff\f"_s;
    odd.artist = QString(u"ctl \u0001\u001f del \u007f"_s) + QChar(u'\0') + u"end"_s;
    odd.album = u"日本語 ünïcode 🎵"_s;
    odd.genre = QString(u"lone "_s) + QChar(0xD800) + u" low "_s + QChar(0xDC00) + u"|"_s + QChar(0xDBFF);
    odd.custom_tags.set(u"rating wmp"_s, u" 3 "_s);
    odd.custom_tags.set(u"key \"q\""_s, u"x\ny"_s);
    odd.cue_tags.set(u"REM \u00e9"_s, u"\\"_s);
    odd.duration_ms = -5;
    odd.bitrate_bps = std::numeric_limits<qint64>::max();

    Track rating_text = Track(u"/m/a.flac"_s, u"a.flac"_s);
    rating_text.custom_tags.set(u"rating wmp"_s, u"many"_s);

    // Includes a default Track, so empty fields stream the same way too.
    for (const Track &track : {Track(), Track(u"/m/a.mp3"_s, u"a.mp3"_s), cue_track(), odd, rating_text}) {
        Json tree = track.to_dict();
        tree["identity"] = track.playlist_identity().toStdString();
        std::string streamed;
        append_track_json(streamed, track, {{"identity", track.playlist_identity()}});
        // The dump replaces invalid UTF-8, such as lone surrogates, instead of throwing; the
        // streamed text must make the same replacement.
        EXPECT_EQ(streamed, tree.dump(-1, ' ', false, Json::error_handler_t::replace)) << streamed;
        EXPECT_EQ(Json::parse(streamed), tree);
    }
}

} // namespace
