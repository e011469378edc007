#pragma once

#include <QString>

#include <taglib/audioproperties.h>
#include <taglib/tfile.h>

#include <memory>

namespace TagLib {
class File;
class IOStream;
} // namespace TagLib

namespace vellora {

// What an audio file holds, told by its first bytes rather than its name.
enum class Container {
    Unknown,
    Mpeg, // MPEG audio (MP3), perhaps after ID3v2 tags
    Adts, // raw AAC in ADTS frames
    Flac, // native FLAC, perhaps after ID3v2 tags
    OggVorbis,
    OggOpus,
    OggFlac,
    OggSpeex,
    OggOther, // an Ogg stream of a codec without tags here
    Wave,     // RIFF WAVE
    Aiff,     // FORM AIFF or AIFC
    Mp4,      // an ISO media file ("ftyp" box)
    Asf,      // WMA
    Ape,      // Monkey's Audio
    WavPack,
    Musepack,
    TrueAudio,
};

// Recognises the container from the stream's content; the position is left at the start.
Container detect_container(TagLib::IOStream &stream);

// The containers a file with this extension (lower-cased, with its dot) may hold; Unknown when the
// extension promises none in particular.
bool extension_allows(const QString &extension, Container container);

// The container a file of this extension holds when its content says nothing clear.
Container container_for_extension(const QString &extension);

// A short name of the container for messages ("FLAC", "MP4", …).
QString container_name(Container container);

// TagLib's file of that container over the stream (which the caller keeps alive longer), or null
// for a container TagLib has no class for.
std::unique_ptr<TagLib::File>
create_taglib_file(Container container, TagLib::IOStream *stream, bool read_properties,
                   TagLib::AudioProperties::ReadStyle style = TagLib::AudioProperties::Average);

// A file opened read-only for reading its tags: by content, or, when the content is not clear, as
// its extension says. Anything but a regular file (a FIFO, a device) is not opened, so that reading
// never blocks. Both members are null when the file cannot be opened.
struct OpenedAudioFile
{
    std::unique_ptr<TagLib::IOStream> stream;
    std::unique_ptr<TagLib::File> file; // destroyed before the stream it reads
    Container container = Container::Unknown;

    TagLib::File *get() const { return file.get(); }
    explicit operator bool() const { return file && file->isValid(); }
};
OpenedAudioFile open_audio_file(const QString &path, bool read_properties = false,
                                TagLib::AudioProperties::ReadStyle style = TagLib::AudioProperties::Average);

// Why a file's tags could not be read, told apart from a file that simply has none: the system's
// reason when the file cannot be opened, the damaged-file message when the tag library cannot make
// sense of it. Empty when it was read, and for a format without a tag container (raw AAC).
QString read_failure(const OpenedAudioFile &opened, const QString &path);
// The message for a file whose content the tag library cannot read.
QString damaged_file_message();

} // namespace vellora
