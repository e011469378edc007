#pragma once

#include "core/ordered_map.h"
#include "core/text_util.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>

namespace vellora {

// The tag keys stored in fields of the record rather than in its custom-tag map.
extern const std::array<std::pair<QStringView, QStringView>, 8> CORE_TAG_ATTRIBUTES;
bool is_core_tag_key(QStringView key);

// Accepted audio file extensions, lower case with the dot; compare case-insensitively.
extern const QStringList SUPPORTED_EXTENSIONS;
bool has_supported_extension(const QString &path);

// The record's fields in order: the order of to_dict() and of a stored CUE entry.
extern const std::array<const char *, 21> TRACK_FIELDS;

inline const QString RATING_WMP_KEY = QStringLiteral("rating wmp");

// Custom tags: text values, except "rating wmp", an integer 0..5.
using CustomTags = OrderedMap<QVariant>;
using CueTags = OrderedMap<QString>;

// One playlist entry: an audio file, or a segment of a disc image cut out by a CUE sheet.
// Records are shared by reference (TrackPtr) and followed by identity, never by value.
struct Track
{
    Track() = default;
    Track(QString path_, QString filename_) : path(std::move(path_)), filename(std::move(filename_)) {}

    QString path;
    QString filename;
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString disc_number;
    QString disc_total;
    QString track_number;
    QString track_total;
    qint64 duration_ms = 0;
    qint64 sample_rate = 0;
    qint64 bits_per_sample = 0;
    qint64 channels = 0;
    qint64 bitrate_bps = 0;
    QString codec;
    QString cue_path;
    qint64 cue_start_ms = 0;
    qint64 cue_end_ms = 0;
    CueTags cue_tags;
    CustomTags custom_tags;

    bool is_cue_track() const { return !cue_path.isEmpty(); }
    QString duration_text() const;
    QString playlist_identity() const;
    QString quality_text() const;
    QString bitrate_frequency_text() const;

    // Text for every key, an int 0..5 for "rating wmp".
    QVariant tag_value(const QString &key) const;
    void set_tag_value(const QString &key, const QVariant &value);

    Json to_dict() const;
    // Every field in to_dict() order, for writers that build no JSON tree: the visitor is called
    // with (name, value) for a QString, a qint64, the CueTags and the CustomTags.
    template <typename Visitor> void visit_fields(Visitor &&visit) const;
    Json to_playlist_entry() const;
    // Throws std::invalid_argument when "path" or "filename" is missing.
    static Track from_dict(const Json &dict);
};

template <typename Visitor> void Track::visit_fields(Visitor &&visit) const
{
    visit("path", path);
    visit("filename", filename);
    visit("title", title);
    visit("artist", artist);
    visit("album", album);
    visit("genre", genre);
    visit("disc_number", disc_number);
    visit("disc_total", disc_total);
    visit("track_number", track_number);
    visit("track_total", track_total);
    visit("duration_ms", duration_ms);
    visit("sample_rate", sample_rate);
    visit("bits_per_sample", bits_per_sample);
    visit("channels", channels);
    visit("bitrate_bps", bitrate_bps);
    visit("codec", codec);
    visit("cue_path", cue_path);
    visit("cue_start_ms", cue_start_ms);
    visit("cue_end_ms", cue_end_ms);
    visit("cue_tags", cue_tags);
    visit("custom_tags", custom_tags);
}

using TrackPtr = std::shared_ptr<Track>;

// Makes the record share the texts that records hold alike by the thousand (short disc and track
// numbers, codec names made from extensions) and give back the room its custom-tag map kept for
// growth. Values do not change. Reading and from_dict leave every record this way.
void share_common_texts(Track &track);

QString format_duration(qint64 ms);

// A star rating from any value: integers, numbers truncated toward zero, whole-number text with
// surrounding white space; clamped to 0..5, and 0 for anything unreadable.
int rating_from_value(const QVariant &value);

// The absolute path with links resolved as far as the path exists.
QString resolved_path(const QString &path);
// The file name of a resolved path (resolved paths separate with '/' on every platform).
inline QString file_name_of_resolved(const QString &resolved)
{
    return resolved.mid(resolved.lastIndexOf(u'/') + 1);
}

} // namespace vellora
