#include "tags/container_writers.h"

#include "core/custom_tag_payload.h"
#include "core/tag_schema.h"
#include "tags/field_names.h"

#include <taglib/xiphcomment.h>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// A non-empty value replaces every value of the field (names compare case-insensitively); an
// empty value removes the field.
void set_field(TagLib::Ogg::XiphComment &comment, const QString &name, const QString &value)
{
    const TagLib::String key = to_taglib(name.toUpper());
    if (value.isEmpty())
        comment.removeFields(key);
    else
        comment.addField(key, to_taglib(value), true);
}

} // namespace

void write_vorbis_core(TagLib::Ogg::XiphComment &comment, const Track &track)
{
    set_field(comment, u"title"_s, track.title);
    set_field(comment, u"artist"_s, track.artist);
    set_field(comment, u"album"_s, track.album);
    set_field(comment, u"genre"_s, track.genre);
    set_field(comment, u"discnumber"_s, track.disc_number);
    set_field(comment, u"disctotal"_s, track.disc_total);
    set_field(comment, u"tracknumber"_s, track.track_number);
    set_field(comment, u"tracktotal"_s, track.track_total);
    set_field(comment, u"unsyncedlyrics"_s, lyrics_text(track));
}

void write_vorbis_custom_fields(TagLib::Ogg::XiphComment &comment, const Track &track)
{
    // Tag key and Vorbis field name (upper case) of every custom tag, built once.
    static const std::vector<std::pair<QString, TagLib::String>> fields = [] {
        std::vector<std::pair<QString, TagLib::String>> list;
        for (const QStringView key_view : TAG_KEYS) {
            const QString key = key_view.toString();
            if (!is_core_tag_key(key) && key != RATING_WMP_KEY)
                list.emplace_back(key, to_taglib(easy_field_name(key).toUpper()));
        }
        return list;
    }();
    const TagLib::Ogg::FieldListMap &existing = comment.fieldListMap();
    for (const auto &[key, field] : fields) {
        const QVariant *stored = track.custom_tags.find(key); // never a core field here
        const QString value = stored ? stored->toString() : QString();
        if (value.isEmpty()) {
            if (existing.contains(field))
                comment.removeFields(field);
        } else {
            comment.addField(field, to_taglib(value), true);
        }
    }
}

void write_vorbis_app_tags(TagLib::Ogg::XiphComment &comment, const Track &track)
{
    comment.addField(to_taglib(APP_VORBIS_KEY), to_taglib(_custom_tag_payload(track)), true);
    comment.addField(to_taglib(VORBIS_RATING_KEY.toUpper()),
                     TagLib::String::number(track.tag_value(RATING_WMP_KEY).toInt()), true);
}

} // namespace vellora
