#pragma once

#include "core/track.h"

#include <QByteArray>
#include <QString>

namespace vellora {

// The program's own record of a track's custom tags, stored inside every audio file it saves.
inline const QString APP_TAG_DESCRIPTION = QStringLiteral("Vellora Tags");
inline const QString APP_VORBIS_KEY = QStringLiteral("VELLORA_TAGS");
inline const QString APP_MP4_KEY = QStringLiteral("----:com.apple.iTunes:Vellora Tags");
inline const QString WMP_RATING_OWNER = QStringLiteral("Windows Media Player 9 Series");
inline const QString VORBIS_RATING_KEY = QStringLiteral("rating_wmp");

// Compact JSON of the record's non-empty custom tags in map order, non-ASCII unescaped.
QString encode_custom_tag_payload(const Track &track);

// The custom tags in one stored payload value: unknown and core keys skipped, keys case-folded,
// "rating wmp" as an integer 0..5. A payload that is not a JSON object gives an empty map.
CustomTags decode_custom_tag_payload(const QByteArray &utf8);

// Merges `from` into `into`: equal keys replaced in place, new keys appended in order.
void merge_custom_tags(CustomTags &into, const CustomTags &from);

// Star count 0..5 for a POPM rating byte (nearest of 1, 64, 128, 196, 255; ties to the lower).
int wmp_rating_from_byte(qint64 byte);
// The POPM rating byte for 1..5 stars; 0 for 0 stars.
int wmp_rating_byte(int stars);

} // namespace vellora
