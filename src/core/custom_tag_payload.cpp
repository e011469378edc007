/*
 * Converts a track's custom tags to and from the JSON payload stored in audio files, and maps
 * Windows Media Player star ratings to POPM rating bytes. Encoding skips keys outside the tag
 * schema as well as core and ReplayGain keys. Decoding skips the same kinds of keys, maps each
 * name to the schema's spelling and clamps the rating to 0..5. STAR_BYTES links the two rating
 * functions.
 */
#include "core/custom_tag_payload.h"

#include "core/tag_schema.h"
#include "json/bounded_json.h"

#include <array>
#include <cstdlib>

namespace vellora {

namespace {
// The rating byte for 1..5 stars, indexed by stars - 1.
constexpr std::array<int, 5> STAR_BYTES = {1, 64, 128, 196, 255};
}

QString encode_custom_tag_payload(const Track &track)
{
    Json payload = Json::object();
    for (const auto &[key, value] : track.custom_tags) {
        // ReplayGain values have fields of their own in every container.
        if (!is_tag_key(key) || is_core_tag_key(key) || is_replaygain_tag_key(key))
            continue;
        if (key == RATING_WMP_KEY) {
            // The rating is stored as a JSON integer, not as text. A value that is not numeric
            // becomes 0 through toInt.
            payload[key.toStdString()] = track.tag_value(RATING_WMP_KEY).toInt();
        } else if (const QString text = value.toString(); !text.isEmpty()) {
            payload[key.toStdString()] = text.toStdString();
        }
    }
    // The replace handler turns invalid UTF-8 in strings into U+FFFD instead of throwing.
    return to_qstring(payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

CustomTags decode_custom_tag_payload(const QByteArray &utf8)
{
    CustomTags tags;
    // Invalid UTF-8 sequences become U+FFFD before parsing.
    const QString text = QString::fromUtf8(utf8);
    const Json payload = parse_bounded_json<Json>(text.toStdString());
    // Anything that is not a JSON object, including a discarded parse, yields an empty map.
    if (payload.is_discarded() || !payload.is_object())
        return tags;
    for (const auto &[name, value] : payload.items()) {
        // Names are case-folded before lookup, and a null result means the name is not a schema
        // key.
        const QString *schema_key = schema_tag_key(case_fold(to_qstring(name)));
        if (!schema_key || is_core_tag_key(*schema_key) || is_replaygain_tag_key(*schema_key))
            continue;
        const QString &key = *schema_key;
        if (key == RATING_WMP_KEY) {
            // A boolean, or a value that is not an integer, counts as 0 stars. Clamping turns 7
            // into 5 and -2 into 0.
            const qint64 stars = value.is_boolean() ? 0 : json_to_integer(value).value_or(0);
            tags.set(key, int(std::clamp<qint64>(stars, 0, 5)));
        } else {
            tags.set(key, json_to_text(value));
        }
    }
    return tags;
}

void merge_custom_tags(CustomTags &into, const CustomTags &from)
{
    for (const auto &[key, value] : from)
        into.set(key, value);
}

// For example, byte 100 is 36 from 64 and 28 from 128, so it gives 3 stars. Byte 96 is 32 from
// both, so it keeps 2 stars.
int wmp_rating_from_byte(qint64 byte)
{
    // Out-of-range input is clamped first, so 300 gives 5 stars and a negative byte gives 0.
    const qint64 value = std::clamp<qint64>(byte, 0, 255);
    if (value == 0)
        return 0;
    int best = 1;
    for (int stars = 2; stars <= 5; ++stars) {
        // Strictly nearer only: a tie keeps the lower star count.
        if (std::llabs(value - STAR_BYTES[stars - 1]) < std::llabs(value - STAR_BYTES[best - 1]))
            best = stars;
    }
    return best;
}

int wmp_rating_byte(int stars)
{
    // Any count outside 1..5, including 0, gives byte 0.
    return stars >= 1 && stars <= 5 ? STAR_BYTES[stars - 1] : 0;
}

} // namespace vellora
