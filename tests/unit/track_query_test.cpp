#include "core/i18n.h"
#include "core/track_query.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

struct Row
{
    const char *title, *artist, *album, *track, *year;
    int rating;
    qint64 duration_ms, bitrate_bps, sample_rate;
    const char *filename;
};

// A small playlist that shows each rule: accents, widths, kana, numbers and empty fields.
std::vector<Track> fixture_playlist()
{
    const Row rows[] = {
        {"Halo", "Beyoncé", "I Am... Sasha Fierce", "01", "2008", 5, 261000, 320000, 44100, "01 Halo.mp3"},
        {"Let It Be", "The Beatles", "Let It Be", "06", "1970", 4, 243000, 256000, 44100,
         "06 Let It Be.flac"},
        {"Let It Be (Live)", "The Beatles", "", "12/14", "1996", 3, 301000, 128000, 48000, "live.ogg"},
        {"ｶﾀｶﾅの歌", "ｶﾀｶﾅ", "ＡＢＣ", "3", "1995", 0, 59000, 0, 96000, "kana.m4a"},
        {"ひらがな", "かたかな", "Straße", "", "", 1, 0, 192000, 22050, "hira.wav"},
        {"Café Society", "ガガ", "Beatles Tribute", "10", "1999", 4, 300000, 320000, 44100, "cafe.opus"},
    };
    std::vector<Track> tracks;
    for (const Row &row : rows) {
        Track track(u"/music/"_s + QString::fromUtf8(row.filename), QString::fromUtf8(row.filename));
        track.title = QString::fromUtf8(row.title);
        track.artist = QString::fromUtf8(row.artist);
        track.album = QString::fromUtf8(row.album);
        track.track_number = QString::fromUtf8(row.track);
        if (*row.year)
            track.set_tag_value(u"year"_s, QString::fromUtf8(row.year));
        track.set_tag_value(u"rating wmp"_s, row.rating);
        track.duration_ms = row.duration_ms;
        track.bitrate_bps = row.bitrate_bps;
        track.sample_rate = row.sample_rate;
        track.codec = track.filename.section(u'.', -1).toUpper();
        tracks.push_back(track);
    }
    return tracks;
}

// The titles of the fixture's tracks the query matches, in playlist order, joined by "; ". A query
// bound to the searched keys reads the fields it can from the searched text, and with the track's
// numbers read beforehand it compares those; every way must agree.
QString matching_titles(const QString &text)
{
    QString error;
    std::optional<TrackQuery> query = TrackQuery::parse(text, &error);
    if (!query)
        return u"error: "_s + error;
    const QStringList keys = default_search_keys();
    QStringList titles[3];
    for (const int way : {0, 1, 2}) {
        if (way == 1)
            query->bind(keys);
        for (const Track &track : fixture_playlist()) {
            const TrackNumbers numbers = TrackNumbers::of(track);
            if (query->matches(track, folded_search_text(track, keys), way == 2 ? &numbers : nullptr))
                titles[way] << track.title;
        }
    }
    if (titles[0] != titles[1])
        return u"bound and unbound differ: "_s + titles[1].join(u"; "_s);
    if (titles[0] != titles[2])
        return u"with read numbers it differs: "_s + titles[2].join(u"; "_s);
    return titles[0].join(u"; "_s);
}

TEST(TrackQueryTest, OperatorsAndFolding)
{
    set_language(u"en"_s);
    const std::pair<const char *, const char *> cases[] = {
        {"", "Halo; Let It Be; Let It Be (Live); ｶﾀｶﾅの歌; ひらがな; Café Society"},
        // Words, phrases, exclusion, either side.
        {"let be", "Let It Be; Let It Be (Live)"},
        {"\"it be (live)\"", "Let It Be (Live)"},
        {"\"be let\"", ""},
        {"beatles -live", "Let It Be; Café Society"},
        {"halo | society", "Halo; Café Society"},
        {"halo|ガガ live", "Halo"},
        {"flac", "Let It Be"}, // the file name and the format are searched
        {"4:03", "Let It Be"}, // the duration as shown; a digit starts no field name
        // Folding: case, accents, widths, kana.
        {"BEYONCE", "Halo"},
        {"cafe", "Café Society"},
        {"カタカナ", "ｶﾀｶﾅの歌; ひらがな"},
        {"かたかな", "ｶﾀｶﾅの歌; ひらがな"},
        {"ｶﾀ", "ｶﾀｶﾅの歌; ひらがな"},
        {"abc", "ｶﾀｶﾅの歌"},
        {"strasse", "ひらがな"},
        {"カカ", ""}, // voicing marks stay: ガガ is not カカ
        {"ｶﾞｶﾞ", "Café Society"},
        // Fields by key, English and Japanese name.
        {"artist:beatles", "Let It Be; Let It Be (Live)"},
        {"アーティスト:ｶﾀ", "ｶﾀｶﾅの歌; ひらがな"},
        {"Title:halo", "Halo"},
        {"album=\"let it be\"", "Let It Be"},
        {"album=let", ""},
        {"-album:beatles beatles", "Let It Be; Let It Be (Live)"},
        {"filename:.ogg", "Let It Be (Live)"},
        // Numbers and ranges.
        {"rating>=4", "Halo; Let It Be; Café Society"},
        {"rating>=4 -live", "Halo; Let It Be; Café Society"},
        {"rating<2", "ひらがな"},
        {"評価=3", "Let It Be (Live)"},
        {"track:12", "Let It Be (Live)"},
        {"track<4", "Halo; ｶﾀｶﾅの歌"},
        {"year:1990..1999", "Let It Be (Live); ｶﾀｶﾅの歌; Café Society"},
        {"year:1990..1999 | missing:album", "Let It Be (Live); ｶﾀｶﾅの歌; Café Society"},
        {"year:..1970", "Let It Be"},
        {"年>=2000", "Halo"},
        {"duration>5:00", "Let It Be (Live)"},
        {"duration:4:00..4:30", "Halo; Let It Be"},
        {"duration<60", "ｶﾀｶﾅの歌"},
        {"bitrate>=256", "Halo; Let It Be; Café Society"},
        {"samplerate>44.1k", "Let It Be (Live); ｶﾀｶﾅの歌"},
        // Missing and present values.
        {"missing:album", "Let It Be (Live)"},
        {"has:year", "Halo; Let It Be; Let It Be (Live); ｶﾀｶﾅの歌; Café Society"},
        {"missing:rating", "ｶﾀｶﾅの歌"},
        {"missing:duration", "ひらがな"},
        {"-has:track", "ひらがな"},
        // Queries that cannot be read.
        {"\"open", "error: A quote is not closed."},
        {"colour:red",
         "error: There is no field “colour”. Put the text in quotes to search for it as it is."},
        {"rating>=four", "error: “four” is not a number for rating."},
        {"year:1990..x", "error: “1990..x” is not a number for year."},
        {"duration>5:99", "error: “5:99” is not a number for duration."},
        {"title>3", "error: “title” holds text, not numbers."},
        {"artist:", "error: Type a value after artist:"},
        {"| halo", "error: Nothing before “|”."},
        {"halo |", "error: Nothing after “|”."},
        {"missing:nothing",
         "error: There is no field “nothing”. Put the text in quotes to search for it as it is."},
        {"\"colour:red\"", ""},
    };
    for (const auto &[query, expected] : cases)
        EXPECT_EQ(matching_titles(QString::fromUtf8(query)), QString::fromUtf8(expected)) << query;
}

TEST(TrackQueryTest, ErrorsFollowTheLanguage)
{
    set_language(u"ja"_s);
    QString error;
    EXPECT_FALSE(TrackQuery::parse(u"\"open"_s, &error));
    EXPECT_EQ(error, u"引用符（\"）が閉じていません。"_s);
    set_language(u"en"_s);
}

TEST(TrackQueryTest, NarrowingIsRecognisedOnlyWhereItHolds)
{
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"", "b", true},
        {"b", "be", true},
        {"beatles", "beatles live", true},
        {"artist:ｶ", "artist:ｶﾀ", true},
        {"rating>=4", "rating>=4 -live", true},
        {"rating>=4 -l", "rating>=4 -li", false}, // a longer exclusion lets more through
        {"b", "a", false},
        {"be", "b", false},
        {"beatles", "beatles | live", false},
        {"a | b", "a | bc", true}, // each alternative finds only what one before it found
        {"year:1990..1999 | m", "year:1990..1999 | mi", true},
        {"a | b", "ab", true},
        {"a | b", "a | c", false},
        {"a | b", "c | a", false},
        {"rating>=4", "rating>=3", false},
        {"artist:b", "title:be", false},
    };
    for (const auto &[before, after, narrows] : cases) {
        const std::optional<TrackQuery> previous = TrackQuery::parse(QString::fromUtf8(before));
        const std::optional<TrackQuery> next = TrackQuery::parse(QString::fromUtf8(after));
        ASSERT_TRUE(previous && next) << before << " / " << after;
        EXPECT_EQ(next->narrows(*previous), narrows) << before << " / " << after;
    }
}

} // namespace

// A word is found wherever it stands in the searched text: at its start, its end, across the
// blocks the search tests together, in texts shorter than a block, and not when only its first
// characters are there.
TEST(TrackQueryTest, WordsAreFoundAtEveryPlaceOfTheText)
{
    const Track track(u"/a.mp3"_s, u"a.mp3"_s);
    for (const QString &word : {u"b"_s, u"be"_s, u"bea"_s, u"beatles"_s, u"ヴィ"_s}) {
        const std::optional<TrackQuery> query = TrackQuery::parse(word);
        ASSERT_TRUE(query);
        for (int length = 0; length <= 40; ++length) {
            for (int at = 0; at + word.size() <= length; ++at) {
                QString text(length, u'x');
                text.replace(at, word.size(), word);
                EXPECT_TRUE(query->matches(track, text)) << qPrintable(text);
            }
            // The word cut short at the end, and its first character alone everywhere else.
            if (word.size() > 1 && length > 0) {
                QString cut(length, u'x');
                for (int at = 0; at < length; at += 3)
                    cut[at] = word[0];
                cut.replace(length - 1, 1, word.left(1));
                EXPECT_FALSE(query->matches(track, cut)) << qPrintable(cut);
            }
        }
    }
}
