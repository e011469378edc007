/*
 * Implements the Track record's behaviour: mapping tag keys onto its fields, reading star ratings,
 * building display texts for duration and audio quality, giving a path-based identity for
 * playlists, and converting to and from JSON. Eight core tag keys resolve to string fields through
 * core_field, while every other key lives in custom_tags, where "rating wmp" is held as an integer
 * 0..5 and other values as trimmed text. to_dict and visit_fields write fields in one fixed order,
 * and from_dict reads them back, ending with share_common_texts. has_supported_extension and
 * resolved_path serve folder walks and identity comparison.
 */
#include "core/track.h"

#include "core/tag_schema.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vellora {

using namespace Qt::StringLiterals;

// Pairs each tag key with its field name in TRACK_FIELDS. is_core_tag_key reads only the first of
// each pair, and core_field repeats the same keys, so both must list the same set or tag_value
// would look a core key up in custom_tags.
const std::array<std::pair<QStringView, QStringView>, 8> CORE_TAG_ATTRIBUTES = {{
    {u"title", u"title"},
    {u"artist", u"artist"},
    {u"album", u"album"},
    {u"genre", u"genre"},
    {u"discnumber", u"disc_number"},
    {u"disctotal", u"disc_total"},
    {u"track", u"track_number"},
    {u"tracktotal", u"track_total"},
}};

// Entries must stay lower case: the ASCII branch of has_supported_extension compares the lowered
// input against them character by character, and share_common_texts derives codec names from them,
// ".flac" giving "FLAC".
const QStringList SUPPORTED_EXTENSIONS = {u".aac"_s, u".aif"_s, u".aiff"_s, u".alac"_s, u".ape"_s, u".flac"_s,
                                          u".m4a"_s, u".mp3"_s, u".ogg"_s,  u".opus"_s, u".wav"_s, u".wma"_s};

// Same names, same order and same count as the calls in visit_fields.
const std::array<const char *, 21> TRACK_FIELDS = {
    "path",        "filename",    "title",           "artist",       "album",
    "genre",       "disc_number", "disc_total",      "track_number", "track_total",
    "duration_ms", "sample_rate", "bits_per_sample", "channels",     "bitrate_bps",
    "codec",       "cue_path",    "cue_start_ms",    "cue_end_ms",   "cue_tags",
    "custom_tags",
};

namespace {

// Matching is exact and case-sensitive, so "Title" gets nullptr and is treated as a custom tag.
QString *core_field(Track &track, QStringView key)
{
    if (key == u"title")
        return &track.title;
    if (key == u"artist")
        return &track.artist;
    if (key == u"album")
        return &track.album;
    if (key == u"genre")
        return &track.genre;
    if (key == u"discnumber")
        return &track.disc_number;
    if (key == u"disctotal")
        return &track.disc_total;
    if (key == u"track")
        return &track.track_number;
    if (key == u"tracktotal")
        return &track.track_total;
    return nullptr;
}

const QString *core_field(const Track &track, QStringView key)
{
    // The cast only reuses the lookup; the pointer handed back is const, so nothing is written
    // through it.
    return core_field(const_cast<Track &>(track), key);
}

int clamp_rating(qint64 value)
{
    // Puts any integer into the star range: -3 gives 0, 9 gives 5.
    return int(std::clamp<qint64>(value, 0, 5));
}

} // namespace

int rating_from_value(const QVariant &value)
{
    // Chooses how to read the value by its stored type; any type not listed, such as bool, gives
    // 0.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return clamp_rating(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Truncation goes toward zero, and the value is narrowed to -1..6 before the cast to
        // qint64, so huge doubles never reach the conversion: 4.9 gives 4, -0.5 gives 0, 1e30
        // gives 6 and then 5, NaN and infinities give 0.
        return std::isfinite(number) ? clamp_rating(qint64(std::clamp(std::trunc(number), -1.0, 6.0))) : 0;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // Text is read by text_to_integer; when it yields nothing the rating is 0.
        return clamp_rating(text_to_integer(value.toString()).value_or(0));
    default:
        return 0;
    }
}

namespace {

int rating_from_json(const Json &value)
{
    // Same clamping as rating_from_value, for values read from JSON.
    return clamp_rating(json_to_integer(value).value_or(0));
}

QString khz_text(qint64 sample_rate)
{
    // Six significant digits with 'g' drop trailing zeros: 44100 gives "44.1 kHz", 48000 gives "48
    // kHz".
    return QString::number(double(sample_rate) / 1000.0, 'g', 6) + u" kHz"_s;
}

Json text_json(const QString &text)
{
    return text.toStdString();
}

} // namespace

bool is_core_tag_key(QStringView key)
{
    // A linear scan over the eight pairs with exact comparison.
    for (const auto &[tag, field] : CORE_TAG_ATTRIBUTES) {
        if (tag == key)
            return true;
    }
    return false;
}

bool has_supported_extension(const QString &path)
{
    // Asked of every file of a folder walk, so it looks at the path in place. The extension starts
    // at the last dot of the file name, provided that dot does not start the name.
    const auto is_separator = [](QChar c) {
#ifdef Q_OS_WIN
        return c == u'/' || c == u'\\';
#else
        return c == u'/';
#endif
    };
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot at the start of the path, or right after a separator as in "dir/.mp3", starts a hidden
    // name rather than an extension.
    if (dot <= 0 || is_separator(path[dot - 1]))
        return false;
    const QStringView extension = QStringView(path).mid(dot);
    bool ascii = true;
    for (const QChar c : extension) {
        // A separator after the last dot means the dot belonged to a folder name, as in "a.b/c",
        // so there is no extension.
        if (is_separator(c))
            return false;
        ascii = ascii && c.unicode() < 0x80;
    }
    if (!ascii)
        return SUPPORTED_EXTENSIONS.contains(extension.toString().toLower());
    // The ASCII case compares lengths and then each character lowered, without allocating: ".FLAC"
    // matches ".flac".
    return std::any_of(SUPPORTED_EXTENSIONS.cbegin(), SUPPORTED_EXTENSIONS.cend(),
                       [&](const QString &supported) {
                           return extension.size() == supported.size() &&
                                  std::equal(extension.begin(), extension.end(), supported.begin(),
                                             [](QChar c, QChar lower) { return c.toLower() == lower; });
                       });
}

QString format_duration(qint64 ms)
{
    // Zero or negative input gives "0:00"; milliseconds are cut off, not rounded. 3723000 ms is
    // 3723 s, giving "1:02:03", and 65000 gives "1:05"; minutes are padded only when hours are
    // shown.
    const qint64 seconds = ms > 0 ? ms / 1000 : 0;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    if (hours > 0)
        return u"%1:%2:%3"_s.arg(hours).arg(minutes, 2, 10, QChar(u'0')).arg(rest, 2, 10, QChar(u'0'));
    return u"%1:%2"_s.arg(minutes).arg(rest, 2, 10, QChar(u'0'));
}

QString resolved_path(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // canonicalFilePath is empty for a path that does not exist, which sends new files to the
    // ancestor walk below.
    if (const QString canonical = QFileInfo(absolute).canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    // Resolve the longest existing ancestor, then append the components that do not exist.
    QString existing = absolute;
    QString missing;
    // Strips trailing components until an existing ancestor remains: for "/music/new/a.flac" with
    // only "/music" existing, missing becomes "/new/a.flac". A slash at index 0 or none at all
    // ends the walk and returns the cleaned absolute path.
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return absolute;
        missing.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? absolute : QDir::cleanPath(canonical + missing);
}

QString Track::duration_text() const
{
    return format_duration(duration_ms);
}

QString Track::playlist_identity() const
{
    // Case folding makes two spellings of one path compare equal. A CUE segment also carries the
    // sheet path, its start and its track number, separated by '|', so two segments of one image
    // get different identities.
    if (!is_cue_track())
        return case_fold(resolved_path(path));
    return case_fold(u"cue:"_s + resolved_path(cue_path) + u'|' + resolved_path(path) + u'|' +
                     QString::number(cue_start_ms) + u'|' + track_number);
}

QString Track::quality_text() const
{
    // 44100 Hz, 16 bit and 2 channels give "44.1 kHz / 16 bit / 2 ch"; a part is left out when its
    // value is 0, and an em dash stands in when all are 0.
    QStringList parts;
    if (sample_rate != 0)
        parts << khz_text(sample_rate);
    if (bits_per_sample != 0)
        parts << QString::number(bits_per_sample) + u" bit"_s;
    if (channels != 0)
        parts << QString::number(channels) + u" ch"_s;
    return parts.isEmpty() ? u"—"_s : parts.join(u" / "_s);
}

QString Track::bitrate_frequency_text() const
{
    QStringList parts;
    // Bitrate wins over bit depth; bit depth is shown only when the bitrate is 0.
    if (bitrate_bps != 0) {
        char buffer[64];
        // "%.0f" rounds to a whole kbps: 256400 bps gives "256 kbps", 1411200 gives "1411 kbps".
        std::snprintf(buffer, sizeof buffer, "%.0f", double(bitrate_bps) / 1000.0);
        parts << QString::fromLatin1(buffer) + u" kbps"_s;
    } else if (bits_per_sample != 0) {
        parts << QString::number(bits_per_sample) + u" bit"_s;
    }
    if (sample_rate != 0)
        parts << khz_text(sample_rate);
    return parts.isEmpty() ? u"—"_s : parts.join(u"  •  "_s);
}

QVariant Track::tag_value(const QString &key) const
{
    // Core keys give their field text even when it is empty.
    if (const QString *field = core_field(*this, key))
        return *field;
    const QVariant *value = custom_tags.find(key);
    // The rating is clamped again when read, so a stored text or out-of-range value still comes
    // back as an int 0..5, and a missing rating as 0.
    if (key == RATING_WMP_KEY)
        return value ? rating_from_value(*value) : 0;
    return value ? value->toString() : QString();
}

void Track::set_tag_value(const QString &key, const QVariant &value)
{
    // Core fields keep an empty text instead of removing anything.
    if (QString *field = core_field(*this, key)) {
        *field = value.toString().trimmed();
        return;
    }
    // The rating is always stored, even as 0, while other custom tags are removed once their
    // trimmed text is empty.
    if (key == RATING_WMP_KEY) {
        custom_tags.set(key, rating_from_value(value));
        return;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        custom_tags.remove(key);
    else
        custom_tags.set(key, text);
}

Json Track::to_dict() const
{
    Json dict = Json::object();
    // Overloads are chosen by the type of each field visit_fields passes.
    struct Builder
    {
        Json &dict;
        void operator()(const char *name, const QString &text) { dict[name] = text.toStdString(); }
        void operator()(const char *name, qint64 number) { dict[name] = number; }
        void operator()(const char *name, const CueTags &tags)
        {
            // Each tag map becomes a nested object, an empty one when it has no tags.
            Json &object = dict[name] = Json::object();
            for (const auto &[key, value] : tags)
                object[key.toStdString()] = value.toStdString();
        }
        void operator()(const char *name, const CustomTags &tags)
        {
            Json &object = dict[name] = Json::object();
            for (const auto &[key, value] : tags) {
                // The rating is written as a JSON integer and every other custom tag as a string,
                // matching what from_dict reads back.
                if (key == RATING_WMP_KEY)
                    object[key.toStdString()] = rating_from_value(value);
                else
                    object[key.toStdString()] = value.toString().toStdString();
            }
        }
    };
    visit_fields(Builder{dict});
    return dict;
}

Json Track::to_playlist_entry() const
{
    // A plain file is stored as its path string alone; a CUE segment becomes an object tagged
    // "kind": "cue_track" and carrying every to_dict field.
    if (!is_cue_track())
        return text_json(path);
    Json entry = Json::object();
    entry["kind"] = "cue_track";
    const Json dict = to_dict();
    for (const auto &[key, value] : dict.items())
        entry[key] = value;
    return entry;
}

Track Track::from_dict(const Json &dict)
{
    // Only "path" and "filename" are required; every other key may be absent and is then read from
    // a null Json value, with integers falling back to 0.
    if (!dict.is_object() || !dict.contains("path") || !dict.contains("filename"))
        throw std::invalid_argument("a track needs both \"path\" and \"filename\"");

    const auto text = [&](const char *name) { return json_to_text(dict.value(name, Json())); };
    const auto integer = [&](const char *name) {
        return json_to_integer(dict.value(name, Json())).value_or(0);
    };

    Track track(text("path"), text("filename"));
    track.title = text("title");
    track.artist = text("artist");
    track.album = text("album");
    track.genre = text("genre");
    track.disc_number = text("disc_number");
    track.disc_total = text("disc_total");
    track.track_number = text("track_number");
    track.track_total = text("track_total");
    track.duration_ms = integer("duration_ms");
    track.sample_rate = integer("sample_rate");
    track.bits_per_sample = integer("bits_per_sample");
    track.channels = integer("channels");
    track.bitrate_bps = integer("bitrate_bps");
    track.codec = text("codec");
    track.cue_path = text("cue_path");
    track.cue_start_ms = integer("cue_start_ms");
    track.cue_end_ms = integer("cue_end_ms");

    if (const auto it = dict.find("cue_tags"); it != dict.end() && it->is_object()) {
        for (const auto &[key, value] : it->items())
            track.cue_tags.set(to_qstring(key), json_to_text(value));
    }
    if (const auto it = dict.find("custom_tags"); it != dict.end() && it->is_object()) {
        for (const auto &[key, value] : it->items()) {
            const QString text = to_qstring(key);
            // When schema_tag_key recognises the stored key, its key is used instead, so the
            // rating check below compares against that key.
            const QString *schema_key = schema_tag_key(text);
            const QString &name = schema_key ? *schema_key : text;
            if (name == RATING_WMP_KEY)
                track.custom_tags.set(name, rating_from_json(value));
            else
                track.custom_tags.set(name, json_to_text(value));
        }
    }
    // Leaves each record read from JSON holding the shared texts.
    share_common_texts(track);
    return track;
}

void share_common_texts(Track &track)
{
    // Built once on first use; "0".."99" sit at indices 0..99 and "00".."09" at 100..109.
    static const std::vector<QString> numbers = [] { // "0" to "99", then "00" to "09"
        std::vector<QString> texts;
        for (int n = 0; n < 100; ++n)
            texts.push_back(QString::number(n));
        for (int n = 0; n < 10; ++n)
            texts.push_back(u"0"_s + QString::number(n));
        return texts;
    }();
    static const QStringList codecs = [] {
        QStringList names;
        for (const QString &extension : SUPPORTED_EXTENSIONS)
            names << extension.mid(1).toUpper();
        return names;
    }();
    // Only texts of one or two ASCII digits are replaced, by an equal shared text: "7" takes index
    // 7, "12" index 12, "07" index 107. Longer or other texts stay as they are.
    for (QString *field : {&track.disc_number, &track.disc_total, &track.track_number, &track.track_total}) {
        const QString &text = *field;
        const auto digit = [&](qsizetype i) {
            return text[i] >= u'0' && text[i] <= u'9' ? int(text[i].unicode() - u'0') : -1;
        };
        if (text.size() == 1 && digit(0) >= 0)
            *field = numbers[std::size_t(digit(0))];
        else if (text.size() == 2 && digit(0) >= 0 && digit(1) >= 0)
            *field = numbers[std::size_t(digit(0) == 0 ? 100 + digit(1) : 10 * digit(0) + digit(1))];
    }
    // The match is exact, so "FLAC" is shared but "flac" keeps its own copy.
    if (const qsizetype codec = codecs.indexOf(track.codec); codec >= 0)
        track.codec = codecs[codec];
    track.custom_tags.shrink_to_fit();
}

} // namespace vellora
