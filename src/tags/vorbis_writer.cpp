#include "tags/container_writers.h"

#include "core/custom_tag_payload.h"
#include "core/tag_schema.h"
#include "tags/field_names.h"

#include <taglib/xiphcomment.h>

#include <QHash>

#include <unordered_map>
#include <vector>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Whether a field whose first value is the record's keeps its further values: the user's fields do
// (reading shows the first value, so an unchanged field is one whose first value is unchanged);
// the program's own fields hold exactly one value.
enum class Others { Keep, Drop };

// A non-empty value replaces every value of the field; an empty value removes the field. A field
// that already holds the value is left alone (the comment is written in field-name order, so the
// bytes are the same either way). `key` is the upper-case field name, as the map keeps it.
void set_field(TagLib::Ogg::XiphComment &comment, const TagLib::String &key, const TagLib::String &value,
               Others others = Others::Keep)
{
    const TagLib::Ogg::FieldListMap &fields = comment.fieldListMap();
    const auto existing = fields.find(key);
    if (value.isEmpty()) {
        if (existing != fields.end())
            comment.removeFields(key);
        return;
    }
    if (existing != fields.end() && !existing->second.isEmpty() && existing->second.front() == value &&
        (others == Others::Keep || existing->second.size() == 1))
        return;
    comment.addField(key, value, true);
}

void set_field(TagLib::Ogg::XiphComment &comment, const TagLib::String &key, const QString &value)
{
    set_field(comment, key, value.isEmpty() ? TagLib::String() : to_taglib(value));
}

} // namespace

void write_vorbis_core(TagLib::Ogg::XiphComment &comment, const Track &track)
{
    set_field(comment, "TITLE", track.title);
    set_field(comment, "ARTIST", track.artist);
    set_field(comment, "ALBUM", track.album);
    set_field(comment, "GENRE", track.genre);
    set_field(comment, "DISCNUMBER", track.disc_number);
    set_field(comment, "DISCTOTAL", track.disc_total);
    set_field(comment, "TRACKNUMBER", track.track_number);
    set_field(comment, "TRACKTOTAL", track.track_total);
    set_field(comment, "UNSYNCEDLYRICS", lyrics_text(track));
}

void write_vorbis_custom_fields(TagLib::Ogg::XiphComment &comment, const Track &track)
{
    // The Vorbis field (upper case) of every custom tag and the other way round, built once; no two
    // tags share a field. Only the track's own tags and the file's own fields are visited: most of
    // the schema's tags are in neither.
    struct Fields
    {
        QHash<QString, TagLib::String> by_key;
        std::unordered_map<std::wstring, QString> by_field;
    };
    static const Fields fields = [] {
        Fields built;
        for (const QStringView key_view : TAG_KEYS) {
            const QString key = key_view.toString();
            if (is_core_tag_key(key) || key == RATING_WMP_KEY || is_replaygain_tag_key(key))
                continue; // ReplayGain fields are written with the program's own tags
            const TagLib::String field = to_taglib(easy_field_name(key).toUpper());
            built.by_key.insert(key, field);
            built.by_field.emplace(field.toWString(), key);
        }
        return built;
    }();
    const auto value_of = [&](const QString &key) {
        const QVariant *stored = track.custom_tags.find(key);
        return stored ? stored->toString() : QString();
    };
    // Fields whose tag is now empty go; a copy of the names, since removing changes the map.
    std::vector<TagLib::String> emptied;
    for (const auto &[field, values] : comment.fieldListMap()) {
        const auto key = fields.by_field.find(field.toWString());
        if (key != fields.by_field.end() && value_of(key->second).isEmpty())
            emptied.push_back(field);
    }
    for (const TagLib::String &field : emptied)
        comment.removeFields(field);
    for (const auto &[key, stored] : track.custom_tags) {
        const auto field = fields.by_key.constFind(key);
        if (field == fields.by_key.constEnd())
            continue;
        if (const QString value = stored.toString(); !value.isEmpty())
            set_field(comment, *field, value);
    }
}

void write_vorbis_app_tags(TagLib::Ogg::XiphComment &comment, const Track &track)
{
    static const TagLib::String payload_key = to_taglib(APP_VORBIS_KEY);
    static const TagLib::String rating_key = to_taglib(VORBIS_RATING_KEY.toUpper());
    // Both are always written, the rating as "0" when there is none.
    set_field(comment, payload_key, to_taglib(encode_custom_tag_payload(track)), Others::Drop);
    set_field(comment, rating_key, TagLib::String::number(track.tag_value(RATING_WMP_KEY).toInt()),
              Others::Drop);
}

} // namespace vellora
