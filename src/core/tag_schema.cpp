/*
 * Holds the tag vocabulary and turns stored tag-column settings into checked configurations. Every
 * key check searches TAG_KEYS. Headings come from the English and Japanese name tables: a missing
 * Japanese name falls back to the English one, and a missing English name falls back to the key
 * itself. normalize_tag_columns decides which columns exist, and normalize_bulk_tag_keys then
 * filters the bulk-edit request against those columns, so it should be given the normalised list.
 * tag_columns_to_json writes a configuration back in the object form the normaliser reads.
 */
#include "core/tag_schema.h"

#include "core/text_util.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace vellora {

using namespace Qt::StringLiterals;

// The declared size must cover every entry, because more initialisers than the size fail to
// compile; adding a key means raising the size here and in the declaration.
const std::array<QStringView, 82> TAG_KEYS = {
    u"album",
    u"albumartist",
    u"albumartistsort",
    u"albumsort",
    u"artist",
    u"artistsort",
    u"bpm",
    u"comment",
    u"compilation",
    u"composer",
    u"composersort",
    u"conductor",
    u"contentgroup",
    u"copyright",
    u"date",
    u"discnumber",
    u"disctotal",
    u"encodedby",
    u"encodersettings",
    u"encoderingtime",
    u"fileowner",
    u"filetype",
    u"genre",
    u"initialkey",
    u"involevedpeople",
    u"isrc",
    u"ituesmediatype",
    u"language",
    u"length",
    u"lyricist",
    u"mediatype",
    u"mixarist",
    u"mood",
    u"movement",
    u"movementname",
    u"movementtotal",
    u"netradioowner",
    u"netradiostation",
    u"origalbum",
    u"origartist",
    u"origfilename",
    u"origlyricist",
    u"origyear",
    u"podcast",
    u"podcastcategory",
    u"podcastdesc",
    u"podcastpodcastid",
    u"podcastkeywords",
    u"podcasturl",
    u"publisher",
    u"rating mm",
    u"rating winamp",
    u"rating wmp",
    u"releasetime",
    u"replaygain_album_gain",
    u"replaygain_album_peak",
    u"replaygain_track_gain",
    u"replaygain_track_peak",
    u"setsubtitle",
    u"showmovement",
    u"subtitle",
    u"taggingtime",
    u"title",
    u"titlesort",
    u"track",
    u"tracktotal",
    u"tvepisode",
    u"tvepisodeid",
    u"tvnetwork",
    u"tvseason",
    u"unsycedlyrics",
    u"work",
    u"www",
    u"wwwartis",
    u"wwwaudiofile",
    u"wwwaudiosource",
    u"wwwcomercialinfo",
    u"wwwcopyright",
    u"wwwpayment",
    u"wwwpublisher",
    u"wwwradiopage",
    u"year",
};

// The columns a configuration gets when the stored value is not a list, in this order;
// default_tag_columns turns them into columns.
const QStringList DEFAULT_TAG_KEYS = {u"title"_s,      u"artist"_s,    u"album"_s, u"genre"_s,
                                      u"discnumber"_s, u"disctotal"_s, u"track"_s, u"tracktotal"_s};
// Asked for only when the stored bulk-edit value is null, and still filtered by the columns: with
// no album column, the result is artist and genre.
const QStringList DEFAULT_BULK_TAG_KEYS = {u"artist"_s, u"album"_s, u"genre"_s};

namespace {

// Built once, on the first call. A key not listed here is headed by the key itself, so "bpm" shows
// as "bpm".
const QHash<QString, QString> &english_names()
{
    static const QHash<QString, QString> names = {
        {u"album"_s, u"Album"_s},
        {u"artist"_s, u"Artist"_s},
        {u"discnumber"_s, u"Disc"_s},
        {u"disctotal"_s, u"Disc Total"_s},
        {u"genre"_s, u"Genre"_s},
        {u"rating mm"_s, u"Rating MM"_s},
        {u"rating winamp"_s, u"Rating Winamp"_s},
        {u"rating wmp"_s, u"Rating WMP"_s},
        {u"replaygain_album_gain"_s, u"Album Gain"_s},
        {u"replaygain_album_peak"_s, u"Album Peak"_s},
        {u"replaygain_track_gain"_s, u"Track Gain"_s},
        {u"replaygain_track_peak"_s, u"Track Peak"_s},
        {u"title"_s, u"Title"_s},
        {u"track"_s, u"Track"_s},
        {u"tracktotal"_s, u"Track Total"_s},
    };
    return names;
}

// "discnumber" and "track" are absent, so default_japanese_tag_name gives them their English
// headings, "Disc" and "Track".
const QHash<QString, QString> &japanese_names()
{
    static const QHash<QString, QString> names = {
        {u"album"_s, u"アルバム"_s},
        {u"albumartist"_s, u"アルバムアーティスト"_s},
        {u"albumartistsort"_s, u"アルバムアーティスト並べ替え"_s},
        {u"albumsort"_s, u"アルバム並べ替え"_s},
        {u"artist"_s, u"アーティスト"_s},
        {u"artistsort"_s, u"アーティスト並べ替え"_s},
        {u"bpm"_s, u"BPM"_s},
        {u"comment"_s, u"コメント"_s},
        {u"compilation"_s, u"コンピレーション"_s},
        {u"composer"_s, u"作曲者"_s},
        {u"composersort"_s, u"作曲者並べ替え"_s},
        {u"conductor"_s, u"指揮者"_s},
        {u"contentgroup"_s, u"グループ"_s},
        {u"copyright"_s, u"著作権"_s},
        {u"date"_s, u"日付"_s},
        {u"disctotal"_s, u"Disc合計"_s},
        {u"encodedby"_s, u"エンコード者"_s},
        {u"encodersettings"_s, u"エンコーダー設定"_s},
        {u"encoderingtime"_s, u"エンコード日時"_s},
        {u"fileowner"_s, u"ファイル所有者"_s},
        {u"filetype"_s, u"ファイル形式"_s},
        {u"genre"_s, u"ジャンル"_s},
        {u"initialkey"_s, u"調"_s},
        {u"involevedpeople"_s, u"関係者"_s},
        {u"isrc"_s, u"ISRC"_s},
        {u"ituesmediatype"_s, u"iTunesメディア形式"_s},
        {u"language"_s, u"言語"_s},
        {u"length"_s, u"長さタグ"_s},
        {u"lyricist"_s, u"作詞者"_s},
        {u"mediatype"_s, u"メディア形式"_s},
        {u"mixarist"_s, u"ミックス担当"_s},
        {u"mood"_s, u"ムード"_s},
        {u"movement"_s, u"楽章番号"_s},
        {u"movementname"_s, u"楽章名"_s},
        {u"movementtotal"_s, u"楽章合計"_s},
        {u"origalbum"_s, u"オリジナルアルバム"_s},
        {u"origartist"_s, u"オリジナルアーティスト"_s},
        {u"origfilename"_s, u"元ファイル名"_s},
        {u"origlyricist"_s, u"オリジナル作詞者"_s},
        {u"origyear"_s, u"オリジナル年"_s},
        {u"publisher"_s, u"発行者"_s},
        {u"rating mm"_s, u"評価 MM"_s},
        {u"rating winamp"_s, u"評価 Winamp"_s},
        {u"rating wmp"_s, u"評価 WMP"_s},
        {u"releasetime"_s, u"リリース日時"_s},
        {u"replaygain_album_gain"_s, u"アルバムゲイン"_s},
        {u"replaygain_album_peak"_s, u"アルバムピーク"_s},
        {u"replaygain_track_gain"_s, u"トラックゲイン"_s},
        {u"replaygain_track_peak"_s, u"トラックピーク"_s},
        {u"setsubtitle"_s, u"セット副題"_s},
        {u"showmovement"_s, u"楽章表示"_s},
        {u"subtitle"_s, u"副題"_s},
        {u"taggingtime"_s, u"タグ更新日時"_s},
        {u"title"_s, u"タイトル"_s},
        {u"titlesort"_s, u"タイトル並べ替え"_s},
        {u"tracktotal"_s, u"Track合計"_s},
        {u"tvepisode"_s, u"TVエピソード"_s},
        {u"tvepisodeid"_s, u"TVエピソードID"_s},
        {u"tvnetwork"_s, u"TVネットワーク"_s},
        {u"tvseason"_s, u"TVシーズン"_s},
        {u"unsycedlyrics"_s, u"非同期歌詞"_s},
        {u"work"_s, u"作品"_s},
        {u"year"_s, u"年"_s},
    };
    return names;
}

} // namespace

// The comparison is exact and case-sensitive; column_sort_key relies on it to sort gains by their
// value.
bool is_replaygain_tag_key(QStringView key)
{
    return key == REPLAYGAIN_TRACK_GAIN_KEY || key == REPLAYGAIN_TRACK_PEAK_KEY ||
           key == REPLAYGAIN_ALBUM_GAIN_KEY || key == REPLAYGAIN_ALBUM_PEAK_KEY;
}

// A linear, case-sensitive search, so text from users must be folded and trimmed first, as
// normalize_tag_columns does.
bool is_tag_key(QStringView key)
{
    return std::find(TAG_KEYS.begin(), TAG_KEYS.end(), key) != TAG_KEYS.end();
}

// The QStrings wrap the literals' raw data without copying it, which is valid because the literals
// have static storage. They are built once, as function-local statics are. The returned pointer
// addresses an element of that static array and stays valid for the program's life, so u"title"
// gives the same pointer on every call, while u"Title" gives null.
const QString *schema_tag_key(QStringView key)
{
    static const auto keys = [] {
        std::array<QString, TAG_KEYS.size()> strings;
        for (std::size_t i = 0; i < TAG_KEYS.size(); ++i)
            strings[i] = QString::fromRawData(TAG_KEYS[i].data(), TAG_KEYS[i].size());
        return strings;
    }();
    const auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? nullptr : &*it;
}

QString english_tag_name(const QString &key)
{
    return english_names().value(key, key);
}

QString default_japanese_tag_name(const QString &key)
{
    const auto it = japanese_names().constFind(key);
    return it != japanese_names().constEnd() ? *it : english_tag_name(key);
}

// Each default key gets its default Japanese heading, the same result normalize_tag_columns gives
// for a stored list of those keys without headings.
std::vector<TagColumn> default_tag_columns()
{
    std::vector<TagColumn> columns;
    for (const QString &key : DEFAULT_TAG_KEYS)
        columns.push_back({key, default_japanese_tag_name(key)});
    return columns;
}

// Example: ["Title", {"key": " title ", "ja": "X"}, 5, "foo"] gives a single column, title with
// its default heading. The object repeats the folded key, 5 is neither text nor an object, and
// "foo" is no tag key. The first occurrence of a key wins, heading included.
std::vector<TagColumn> normalize_tag_columns(const Json &value)
{
    if (!value.is_array())
        return default_tag_columns();
    std::vector<TagColumn> columns;
    QSet<QString> seen;
    for (const Json &element : value) {
        QString key;
        QString ja;
        if (element.is_string()) {
            // Folding and trimming let " Artist " match the lower-case schema key; a heading is
            // only trimmed.
            key = case_fold(json_to_text(element).trimmed());
        } else if (element.is_object()) {
            // A missing or null "key" member reads as empty text, and the entry is then dropped as
            // no tag key.
            key = case_fold(json_to_text(element.value("key", Json())).trimmed());
            ja = json_to_text(element.value("ja", Json())).trimmed();
        } else {
            continue;
        }
        if (!is_tag_key(key) || seen.contains(key))
            continue;
        seen.insert(key);
        columns.push_back({key, ja.isEmpty() ? default_japanese_tag_name(key) : ja});
    }
    return columns;
}

// A value that is neither null nor an array, such as a string, requests nothing and gives an empty
// list. The order comes from the columns, not the request: ["genre", "artist"] with columns title,
// artist and genre gives artist, genre.
QStringList normalize_bulk_tag_keys(const Json &value, const std::vector<TagColumn> &columns)
{
    QSet<QString> requested;
    if (value.is_null()) {
        requested = QSet<QString>(DEFAULT_BULK_TAG_KEYS.begin(), DEFAULT_BULK_TAG_KEYS.end());
    } else if (value.is_array()) {
        for (const Json &element : value)
            requested.insert(case_fold(json_to_text(element).trimmed()));
    }
    QStringList keys;
    for (const TagColumn &column : columns) {
        // The contains check keeps each key once even when the given column list repeats it.
        if (requested.contains(column.key) && is_tag_key(column.key) && !keys.contains(column.key))
            keys.append(column.key);
    }
    return keys;
}

// Keys and headings are written as UTF-8 objects. normalize_tag_columns reads them back to the
// same list when the keys are valid and distinct and every heading is non-empty.
Json tag_columns_to_json(const std::vector<TagColumn> &columns)
{
    Json array = Json::array();
    for (const TagColumn &column : columns)
        array.push_back(Json{{"key", column.key.toStdString()}, {"ja", column.ja.toStdString()}});
    return array;
}

} // namespace vellora
