#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace vellora {

using Json = nlohmann::ordered_json;

// The fixed vocabulary of tag keys, stored exactly as listed in files, playlists and settings.
extern const std::array<QStringView, 82> TAG_KEYS;
extern const QStringList DEFAULT_TAG_KEYS;
extern const QStringList DEFAULT_BULK_TAG_KEYS;

bool is_tag_key(QStringView key);

// The ReplayGain values of a track, texts as files store them ("-6.52 dB", "0.988553"). They live
// in each container's own REPLAYGAIN_* fields, never in the custom-tag payload, so that another
// program's scan is not hidden behind an older copy; a CUE track keeps them in its stored entry.
inline const QString REPLAYGAIN_TRACK_GAIN_KEY = QStringLiteral("replaygain_track_gain");
inline const QString REPLAYGAIN_TRACK_PEAK_KEY = QStringLiteral("replaygain_track_peak");
inline const QString REPLAYGAIN_ALBUM_GAIN_KEY = QStringLiteral("replaygain_album_gain");
inline const QString REPLAYGAIN_ALBUM_PEAK_KEY = QStringLiteral("replaygain_album_peak");
bool is_replaygain_tag_key(QStringView key);
// The schema's own string of a tag key, null for a text that is no tag key. Records that take their
// keys from here share them instead of holding a copy each.
const QString *schema_tag_key(QStringView key);

QString english_tag_name(const QString &key);
QString default_japanese_tag_name(const QString &key);

// One column of the tag-column configuration: a tag key and the user's Japanese heading.
struct TagColumn
{
    QString key;
    QString ja;
    friend bool operator==(const TagColumn &, const TagColumn &) = default;
};

std::vector<TagColumn> default_tag_columns();

// Normalises any stored configuration value: null or a non-list gives the defaults; an empty list
// stays empty. Unknown and repeated keys are dropped, missing Japanese names filled in.
std::vector<TagColumn> normalize_tag_columns(const Json &value);

// The bulk-edit keys: the displayed columns' keys, in column order, that the stored value asks for
// (the defaults when the value is null).
QStringList normalize_bulk_tag_keys(const Json &value, const std::vector<TagColumn> &columns);

Json tag_columns_to_json(const std::vector<TagColumn> &columns);

} // namespace vellora
