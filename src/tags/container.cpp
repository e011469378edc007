/*
 * Tells an audio file's container from its first bytes, skipping any stacked ID3v2 tags and
 * falling back to a search for two back-to-back MPEG frames. It then builds TagLib's file class
 * for that container over a buffered read-only stream. The extension matters only when the content
 * says nothing: open_audio_file detects first and consults the extension table just for Unknown.
 * detect_container rewinds the stream so that the TagLib file created next reads from the start,
 * and read_failure turns an unopened or unreadable result into a message.
 */
#include "tags/container.h"

#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/i18n.h"
#include "tags/read_stream.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

#include <array>
#include <cstring>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// How far past its tags an MP3's first frame is looked for.
constexpr long FRAME_SEARCH_BYTES = 64 * 1024;

// True when `text`, without its terminating zero, occurs at `offset`; a vector too short for it
// gives false instead of being read past its end.
bool starts_with(const TagLib::ByteVector &bytes, const char *text, unsigned offset = 0)
{
    const auto length = unsigned(std::strlen(text));
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, text, length) == 0;
}

unsigned char byte_at(const TagLib::ByteVector &bytes, unsigned index)
{
    return static_cast<unsigned char>(bytes[index]);
}

// The length of the MPEG audio frame whose header starts at `at`, or 0 when there is no valid
// header there (free-format frames, whose length the header does not give, count as none).
unsigned mpeg_frame_length(const TagLib::ByteVector &bytes, unsigned at)
{
    // The header needs four bytes, and its first eleven bits must all be set.
    if (bytes.size() < at + 4 || byte_at(bytes, at) != 0xFF || (byte_at(bytes, at + 1) & 0xE0) != 0xE0)
        return 0;
    const unsigned version = (byte_at(bytes, at + 1) >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const unsigned layer = (byte_at(bytes, at + 1) >> 1) & 3;   // 1: III, 2: II, 3: I
    const unsigned bitrate_index = byte_at(bytes, at + 2) >> 4;
    const unsigned rate_index = (byte_at(bytes, at + 2) >> 2) & 3;
    const unsigned padding = (byte_at(bytes, at + 2) >> 1) & 1;
    // Values the code cannot turn into a length are refused: version field 1, layer field 0,
    // bitrate index 0 (free format) or 15, and rate index 3.
    if (version == 1 || layer == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
        return 0;
    static constexpr std::array<std::array<unsigned, 15>, 5> BITRATES = {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2 layers II, III
    }};
    static constexpr std::array<unsigned, 3> RATES = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const unsigned table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const unsigned bitrate = BITRATES[table][bitrate_index] * 1000;
    // The rate halves for MPEG 2 and quarters for 2.5: rate index 0 gives 44100, 22050 or 11025.
    const unsigned rate = RATES[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 3)
        return (12 * bitrate / rate + padding) * 4;
    const unsigned factor = layer == 1 && !mpeg1 ? 72 : 144;
    // MPEG 1 layer III at 128 kbps and 44100 Hz without padding gives 144 × 128000 / 44100 = 417
    // bytes after integer division; layer III of MPEG 2 and 2.5 uses 72 instead.
    return factor * bitrate / rate + padding;
}

bool is_adts_header(const TagLib::ByteVector &bytes, unsigned at)
{
    // The mask requires the sync bits and a layer field of 0, which mpeg_frame_length refuses, so
    // no header passes both checks; the version and protection bits are left free.
    return bytes.size() >= at + 2 && byte_at(bytes, at) == 0xFF && (byte_at(bytes, at + 1) & 0xF6) == 0xF0;
}

// Two MPEG frames in a row somewhere in `bytes`: audio that starts after some junk.
bool has_consecutive_frames(const TagLib::ByteVector &bytes)
{
    // Each offset holding 0xFF is tried, and it counts only when another valid header starts
    // exactly one frame length later, so one plausible header alone is not enough.
    for (unsigned at = 0; at + 4 <= bytes.size(); ++at) {
        if (byte_at(bytes, at) != 0xFF)
            continue;
        if (const unsigned length = mpeg_frame_length(bytes, at);
            length && mpeg_frame_length(bytes, at + length))
            return true;
    }
    return false;
}

TagLib::ByteVector read_at(TagLib::IOStream &stream, long offset, unsigned long length)
{
    // A read past the end returns fewer bytes; the size checks in the helpers above then simply
    // fail.
    stream.seek(offset);
    return stream.readBlock(length);
}

Container ogg_codec(const TagLib::ByteVector &page)
{
    // The first page holds the codec's identification header after the 27-byte page header and
    // the segment table.
    if (page.size() < 27)
        return Container::OggOther;
    // Byte 26 holds the number of segment-table entries, so with 3 entries the identification
    // header starts at 30. A table that pushes it past the bytes read leaves OggOther.
    const unsigned payload = 27 + byte_at(page, 26);
    if (starts_with(page, "\x01vorbis", payload))
        return Container::OggVorbis;
    if (starts_with(page, "OpusHead", payload))
        return Container::OggOpus;
    if (starts_with(page,
                    "\x7F"
                    "FLAC",
                    payload))
        return Container::OggFlac;
    if (starts_with(page, "Speex   ", payload))
        return Container::OggSpeex;
    return Container::OggOther;
}

Container detect_at_start(const TagLib::ByteVector &head)
{
    static const char ASF_GUID[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
    if (starts_with(head, "fLaC"))
        return Container::Flac;
    if (starts_with(head, "OggS"))
        return ogg_codec(head);
    if (starts_with(head, "RIFF") && starts_with(head, "WAVE", 8))
        return Container::Wave;
    if (starts_with(head, "FORM") && (starts_with(head, "AIFF", 8) || starts_with(head, "AIFC", 8)))
        return Container::Aiff;
    // MP4 carries "ftyp" at offset 4, after the box's four-byte size, so nothing is matched at
    // offset 0.
    if (starts_with(head, "ftyp", 4))
        return Container::Mp4;
    if (head.size() >= 16 && std::memcmp(head.data(), ASF_GUID, 16) == 0)
        return Container::Asf;
    if (starts_with(head, "MAC "))
        return Container::Ape;
    if (starts_with(head, "wvpk"))
        return Container::WavPack;
    if (starts_with(head, "MPCK") || starts_with(head, "MP+"))
        return Container::Musepack;
    if (starts_with(head, "TTA1"))
        return Container::TrueAudio;
    // MPEG is tried before ADTS; a valid frame header at byte 0 is enough here, unlike the search
    // for two frames in detect_container.
    if (mpeg_frame_length(head, 0))
        return Container::Mpeg;
    if (is_adts_header(head, 0))
        return Container::Adts;
    return Container::Unknown;
}

// The size of the ID3v2 tag at the start of `head`, header and footer included, or 0.
long id3v2_size(const TagLib::ByteVector &head)
{
    if (!starts_with(head, "ID3") || head.size() < 10)
        return 0;
    // The four size bytes carry seven bits each: 00 00 02 01 give 2 × 128 + 1 = 257, so with the
    // ten-byte header the tag spans 267 bytes, or 277 when byte 5 sets the footer flag.
    long size = 0;
    for (unsigned i = 6; i < 10; ++i) {
        if (byte_at(head, i) & 0x80)
            return 0; // not a sync-safe size: not an ID3v2 tag
        size = (size << 7) | byte_at(head, i);
    }
    const bool footer = byte_at(head, 5) & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

} // namespace

Container detect_container(TagLib::IOStream &stream)
{
    long offset = 0;
    TagLib::ByteVector head = read_at(stream, 0, 64);
    // MP3 and FLAC files may begin with one ID3v2 tag or more; what follows them tells.
    for (int tags = 0; tags < 16; ++tags) {
        const long size = id3v2_size(head);
        if (size == 0)
            break;
        offset += size;
        head = read_at(stream, offset, 64);
    }
    Container found = detect_at_start(head);
    // The search runs only when something was read or tags were skipped, so an empty file stays
    // Unknown. It starts right after the tags and covers FRAME_SEARCH_BYTES.
    if (found == Container::Unknown && (offset > 0 || !head.isEmpty())) {
        // Padding or junk before the first frame: two frames in a row still make it MPEG audio.
        if (has_consecutive_frames(read_at(stream, offset, FRAME_SEARCH_BYTES)))
            found = Container::Mpeg;
    }
    // Rewinds so that the TagLib file built on the same stream reads from byte 0.
    stream.seek(0);
    return found;
}

namespace {

struct ExtensionRule
{
    const char16_t *extension;
    Container first;
    Container last; // the range of Container values the extension allows
};

// Each extension names a contiguous range of Container values; the Ogg entries rely on OggVorbis
// through OggOther being declared in a row.
constexpr ExtensionRule EXTENSION_RULES[] = {
    {u".mp3", Container::Mpeg, Container::Mpeg},
    {u".aac", Container::Adts, Container::Adts},
    {u".flac", Container::Flac, Container::Flac},
    {u".ogg", Container::OggVorbis, Container::OggOther},
    {u".oga", Container::OggVorbis, Container::OggOther},
    {u".opus", Container::OggVorbis, Container::OggOther},
    {u".wav", Container::Wave, Container::Wave},
    {u".aif", Container::Aiff, Container::Aiff},
    {u".aiff", Container::Aiff, Container::Aiff},
    {u".aifc", Container::Aiff, Container::Aiff},
    {u".m4a", Container::Mp4, Container::Mp4},
    {u".alac", Container::Mp4, Container::Mp4},
    {u".mp4", Container::Mp4, Container::Mp4},
    {u".m4b", Container::Mp4, Container::Mp4},
    {u".wma", Container::Asf, Container::Asf},
    {u".asf", Container::Asf, Container::Asf},
    {u".ape", Container::Ape, Container::Ape},
    {u".wv", Container::WavPack, Container::WavPack},
    {u".mpc", Container::Musepack, Container::Musepack},
    {u".tta", Container::TrueAudio, Container::TrueAudio},
};

const ExtensionRule *rule_for(const QString &extension)
{
    for (const ExtensionRule &rule : EXTENSION_RULES) {
        // The comparison is exact, so the extension must come lower-cased and with its dot: ".MP3"
        // finds no rule.
        if (extension == QStringView(rule.extension))
            return &rule;
    }
    return nullptr;
}

} // namespace

bool extension_allows(const QString &extension, Container container)
{
    const ExtensionRule *rule = rule_for(extension);
    // An extension without a rule allows every container. ".ogg" allows any of the five Ogg
    // values, while ".mp3" allows only Mpeg.
    return !rule || (int(container) >= int(rule->first) && int(container) <= int(rule->last));
}

Container container_for_extension(const QString &extension)
{
    const ExtensionRule *rule = rule_for(extension);
    if (!rule)
        return Container::Unknown;
    // ".opus" shares the Ogg range, whose first value is OggVorbis, so it is mapped on its own.
    if (extension == u".opus")
        return Container::OggOpus;
    return rule->first;
}

QString container_name(Container container)
{
    switch (container) {
    case Container::Mpeg:
        return u"MP3"_s;
    case Container::Adts:
        return u"AAC (ADTS)"_s;
    case Container::Flac:
        return u"FLAC"_s;
    case Container::OggVorbis:
        return u"Ogg Vorbis"_s;
    case Container::OggOpus:
        return u"Ogg Opus"_s;
    case Container::OggFlac:
        return u"Ogg FLAC"_s;
    case Container::OggSpeex:
        return u"Ogg Speex"_s;
    case Container::OggOther:
        return u"Ogg"_s;
    case Container::Wave:
        return u"WAVE"_s;
    case Container::Aiff:
        return u"AIFF"_s;
    case Container::Mp4:
        return u"MP4"_s;
    case Container::Asf:
        return u"WMA"_s;
    case Container::Ape:
        return u"APE"_s;
    case Container::WavPack:
        return u"WavPack"_s;
    case Container::Musepack:
        return u"Musepack"_s;
    case Container::TrueAudio:
        return u"TrueAudio"_s;
    case Container::Unknown:
        break;
    }
    return tr("unknown", "不明");
}

std::unique_ptr<TagLib::File> create_taglib_file(Container container, TagLib::IOStream *stream,
                                                 bool read_properties,
                                                 TagLib::AudioProperties::ReadStyle style)
{
    // Of these classes, only MPEG, FLAC and TrueAudio take TagLib's shared ID3v2 frame factory.
    auto *frames = TagLib::ID3v2::FrameFactory::instance();
    switch (container) {
    case Container::Mpeg:
        return std::make_unique<TagLib::MPEG::File>(stream, frames, read_properties, style);
    case Container::Flac:
        return std::make_unique<TagLib::FLAC::File>(stream, frames, read_properties, style);
    case Container::OggVorbis:
        return std::make_unique<TagLib::Ogg::Vorbis::File>(stream, read_properties, style);
    case Container::OggOpus:
        return std::make_unique<TagLib::Ogg::Opus::File>(stream, read_properties, style);
    case Container::OggFlac:
        return std::make_unique<TagLib::Ogg::FLAC::File>(stream, read_properties, style);
    case Container::OggSpeex:
        return std::make_unique<TagLib::Ogg::Speex::File>(stream, read_properties, style);
    case Container::Wave:
        return std::make_unique<TagLib::RIFF::WAV::File>(stream, read_properties, style);
    case Container::Aiff:
        return std::make_unique<TagLib::RIFF::AIFF::File>(stream, read_properties, style);
    case Container::Mp4:
        return std::make_unique<TagLib::MP4::File>(stream, read_properties, style);
    case Container::Asf:
        return std::make_unique<TagLib::ASF::File>(stream, read_properties, style);
    case Container::Ape:
        return std::make_unique<TagLib::APE::File>(stream, read_properties, style);
    case Container::WavPack:
        return std::make_unique<TagLib::WavPack::File>(stream, read_properties, style);
    case Container::Musepack:
        return std::make_unique<TagLib::MPC::File>(stream, read_properties, style);
    case Container::TrueAudio:
        return std::make_unique<TagLib::TrueAudio::File>(stream, frames, read_properties, style);
    case Container::Adts:
    case Container::OggOther:
    case Container::Unknown:
        break;
    }
    // For Adts, OggOther and Unknown the result is null, and read_failure reports no failure for
    // it.
    return nullptr;
}

OpenedAudioFile open_audio_file(const QString &path, bool read_properties,
                                TagLib::AudioProperties::ReadStyle style)
{
    OpenedAudioFile opened;
    // When the stream cannot be opened, both members stay null, and read_failure then looks for
    // the cause.
    auto stream = std::make_unique<BufferedReadStream>(path);
    if (!stream->isOpen())
        return opened;
    opened.container = detect_container(*stream);
    Container as = opened.container;
    // The extension is consulted only for Unknown content, so detected content always wins: a FLAC
    // named ".mp3" opens as FLAC.
    if (as == Container::Unknown)
        as = container_for_extension(file_extension(QFileInfo(path).fileName()).toLower());
    // The raw pointer is handed over before the stream is moved into the result; moving a
    // unique_ptr keeps the same object, so the file's pointer stays valid.
    opened.file = create_taglib_file(as, stream.get(), read_properties, style);
    opened.stream = std::move(stream);
    return opened;
}

QString damaged_file_message()
{
    return tr("The file is damaged or its format could not be recognised.",
              "ファイルが壊れているか、形式を認識できません。");
}

QString read_failure(const OpenedAudioFile &opened, const QString &path)
{
    if (opened)
        return {};
    // Without an open stream, the cause is sought in order: the system's access error, then not
    // being a regular file, then the error of a plain open, and only then the damaged-file
    // message.
    if (!opened.stream || !opened.stream->isOpen()) {
        if (const std::error_code error = access_error(path))
            return QString::fromLocal8Bit(error.message().c_str());
        if (!is_regular_file(path))
            return tr("This is not a regular file.", "通常のファイルではありません。");
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            return probe.errorString();
        return damaged_file_message();
    }
    // An open stream with an invalid TagLib file means unreadable content. With no file at all (a
    // container without a TagLib class), the result is empty, as for a file without tags.
    return opened.file ? damaged_file_message() : QString();
}

} // namespace vellora
