/*
 * Finds, for an opened TagLib file, the one tag the program reads and writes, chosen by the file's
 * dynamic type and, for Ogg, by its extension.
 */
#include "tags/taglib_bridge.h"

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace vellora {

// For MPEG and FLAC `create` goes to the tag accessor; for WAVE, AIFF and MP4 it decides whether a
// file without a tag is given one. Ogg counts only when its tag is a Xiph comment; any other
// tagged file is Other, with no pointer.
PlainTag plain_tag(TagLib::File *file, const QString &extension, bool create)
{
    PlainTag plain;
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        if (create || mpeg->hasID3v2Tag())
            plain = {TagFamily::Id3, mpeg->ID3v2Tag(create), nullptr, nullptr};
    } else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file)) {
        if (create || wav->hasID3v2Tag())
            plain = {TagFamily::Id3, wav->ID3v2Tag(), nullptr, nullptr};
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file)) {
        if (create || aiff->hasID3v2Tag())
            plain = {TagFamily::Id3, aiff->tag(), nullptr, nullptr};
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        if (create || flac->hasXiphComment())
            plain = {TagFamily::Vorbis, nullptr, flac->xiphComment(create), nullptr};
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        if (create || mp4->hasMP4Tag())
            plain = {TagFamily::Mp4, nullptr, nullptr, mp4->tag()};
    } else if (extension == u".ogg" || extension == u".opus") {
        if (auto *comment = dynamic_cast<TagLib::Ogg::XiphComment *>(file->tag()))
            plain = {TagFamily::Vorbis, nullptr, comment, nullptr};
    } else if (file->tag()) {
        plain.family = TagFamily::Other;
    }
    // A family whose pointer came back null becomes None, so Id3, Vorbis or Mp4 comes with its
    // pointer set.
    if (plain.family != TagFamily::Other && !plain.id3 && !plain.vorbis && !plain.mp4)
        plain.family = TagFamily::None;
    return plain;
}

bool is_riff_container(TagLib::File *file)
{
    return dynamic_cast<TagLib::RIFF::WAV::File *>(file) || dynamic_cast<TagLib::RIFF::AIFF::File *>(file);
}

} // namespace vellora
