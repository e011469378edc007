#pragma once

#include <QByteArray>
#include <QString>

#include <taglib/tbytevector.h>
#include <taglib/tstring.h>
#include <taglib/tstringlist.h>

namespace TagLib {
class File;
class Tag;
namespace ID3v2 {
class Tag;
}
namespace MP4 {
class Tag;
}
namespace Ogg {
class XiphComment;
}
} // namespace TagLib

namespace vellora {

inline TagLib::String to_taglib(const QString &text)
{
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

inline QString from_taglib(const TagLib::String &text)
{
    // TagLib keeps its text as wide characters. Where they are 32 bits wide, characters of the Basic
    // Multilingual Plane (nearly every tag) are copied one to one into a string of exactly their
    // length; Qt's own conversion goes through UTF-32 and keeps twice the room, which every record
    // of a large playlist would carry.
    const wchar_t *wide = text.toCWString();
    const qsizetype size = qsizetype(text.size());
    if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
        return QString::fromWCharArray(wide, size);
    } else {
        QString result(size, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(result.data());
        for (qsizetype i = 0; i < size; ++i) {
            const auto c = static_cast<char32_t>(wide[i]);
            if (c >= 0xD800 && (c < 0xE000 || c >= 0x10000)) {
                result = QString::fromWCharArray(wide, size);
                result.squeeze();
                return result;
            }
            out[i] = char16_t(c);
        }
        return result;
    }
}

inline QByteArray from_taglib(const TagLib::ByteVector &bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

inline TagLib::ByteVector to_taglib_bytes(const QByteArray &bytes)
{
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

// The families of tag a container carries, as the reading and writing rules tell them apart.
enum class TagFamily { None, Id3, Vorbis, Mp4, Other };

// The plain view of an opened file: its ID3v2 tag (MP3, WAVE, AIFF), Vorbis comment (FLAC by
// content, Ogg Vorbis and Opus by extension) or MP4 tag. Pointers are owned by the file.
struct PlainTag
{
    TagFamily family = TagFamily::None;
    TagLib::ID3v2::Tag *id3 = nullptr;
    TagLib::Ogg::XiphComment *vorbis = nullptr;
    TagLib::MP4::Tag *mp4 = nullptr;
};

// The plain tag of a file opened through TagLib::FileRef; `create` adds an empty tag where the
// container allows it. `extension` is the lower-cased extension with its dot.
PlainTag plain_tag(TagLib::File *file, const QString &extension, bool create);

// True for an ID3v2 tag read from a WAVE or AIFF chunk, which has no name view.
bool is_riff_container(TagLib::File *file);

} // namespace vellora
