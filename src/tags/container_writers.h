#pragma once

#include "core/track.h"
#include "tags/taglib_bridge.h"

#include <optional>

namespace TagLib {
class Tag;
namespace MPEG {
class File;
}
} // namespace TagLib

namespace vellora {

// In-memory changes of one opened tag; the caller saves the file once after all of them.

// ID3v2 (MP3, WAVE, AIFF): TIT2, TPE1, TALB, TCON, TPOS, TRCK and one USLT frame. Other frames
// (pictures, other programs' frames) are left as they are.
void set_id3_frames(TagLib::ID3v2::Tag &tag, const Track &track);
// The "Vellora Tags" TXXX payload and the "Windows Media Player 9 Series" POPM rating.
void write_id3_app_tags(TagLib::ID3v2::Tag &tag, const Track &track);

// Vorbis comment: core fields, every custom tag as a field of its own, payload and rating.
void write_vorbis_core(TagLib::Ogg::XiphComment &comment, const Track &track);
void write_vorbis_custom_fields(TagLib::Ogg::XiphComment &comment, const Track &track);
void write_vorbis_app_tags(TagLib::Ogg::XiphComment &comment, const Track &track);

// MP4: the disc and track pairs as numbers; throws TagError naming a value that is not a whole
// number. Call before changing anything so that a refused save leaves the file untouched.
struct Mp4Numbers
{
    int disc = 0, disc_total = 0, track = 0, track_total = 0;
};
Mp4Numbers mp4_numbers(const Track &track);
void write_mp4_core(TagLib::MP4::Tag &tag, const Track &track, const Mp4Numbers &numbers);
void write_mp4_app_tags(TagLib::MP4::Tag &tag, const Track &track);

// Custom tags through the name view of an ID3v2 or MP4 tag: only names with a standard frame or
// atom are written; everything else in the tag stays.
void write_mapped_custom_fields(TagLib::Tag &tag, TagFamily family, const Track &track);

// ID3v2.3, which MP3 files are saved as, lacks some frames of version 2.4 (mood, set subtitle,
// produced notice, release and tagging time, relative volume): each becomes the user text frame
// (TXXX) of the same meaning that other programs read, so that no value is lost.
void carry_v24_frames_into_v23(TagLib::ID3v2::Tag &tag);
// The description of that user text frame for a text frame of version 2.4 only.
std::optional<TagLib::String> v23_user_text_description(const TagLib::ByteVector &frame_id);
// Saves an MP3's ID3v2 tag as version 2.3, the frames above carried over, and an existing ID3v1
// tag brought in step with it. TagLib's result.
bool save_mp3_as_v23(TagLib::MPEG::File &file);

// The record's "unsycedlyrics" text.
QString lyrics_text(const Track &track);

} // namespace vellora
