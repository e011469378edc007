#pragma once
// The ReplayGain fields of a file (REPLAYGAIN_TRACK_GAIN, _TRACK_PEAK, _ALBUM_GAIN, _ALBUM_PEAK) in
// each container's customary form: ID3v2 user texts (TXXX) in MP3, WAVE and AIFF, Vorbis comments
// in FLAC, Ogg Vorbis and Opus, freeform atoms under com.apple.iTunes in MP4.

#include "core/track.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace TagLib {
namespace ID3v2 {
class Tag;
}
namespace Ogg {
class XiphComment;
}
namespace MP4 {
class Tag;
}
} // namespace TagLib

namespace vellora {

// Texts as stored: gains as "-6.02 dB", peaks as "0.988553". An empty member is not written (and
// what the file holds there stays).
struct ReplayGainTags
{
    QString track_gain;
    QString track_peak;
    QString album_gain;
    QString album_peak;

    bool empty() const
    {
        return track_gain.isEmpty() && track_peak.isEmpty() && album_gain.isEmpty() && album_peak.isEmpty();
    }
    friend bool operator==(const ReplayGainTags &, const ReplayGainTags &) = default;
};

// The values the file holds; empty members for what it lacks or cannot be read.
ReplayGainTags read_replaygain_tags(const QString &path);

// Writes the non-empty members through the safe save (the file is replaced in one step or left as
// it was). Returns whether the file changed. Throws TagError for a container this cannot write
// and FileSystemError for failures of the file system.
bool write_replaygain_tags(const QString &path, const ReplayGainTags &values);

// The record's values: its four ReplayGain custom tags.
ReplayGainTags replaygain_tags_of(const Track &track);
// The record's custom tags of the non-empty members, as a list of (key, value) for an edit.
std::vector<std::pair<QString, QVariant>> replaygain_tag_values(const ReplayGainTags &values);

// The fields of an opened tag (names matched without regard to case, as other readers do).
ReplayGainTags read_replaygain_fields(TagLib::ID3v2::Tag &tag);
ReplayGainTags read_replaygain_fields(const TagLib::Ogg::XiphComment &comment);
ReplayGainTags read_replaygain_fields(const TagLib::MP4::Tag &tag);
// Writes the record's values into an opened tag, as a save of the whole record does: a field
// whose member is empty is removed.
void write_replaygain_fields(TagLib::ID3v2::Tag &tag, const ReplayGainTags &values);
void write_replaygain_fields(TagLib::Ogg::XiphComment &comment, const ReplayGainTags &values);
void write_replaygain_fields(TagLib::MP4::Tag &tag, const ReplayGainTags &values);

} // namespace vellora
