// MP3 tags are written as ID3v2.3, which lacks some frames of ID3v2.4. TagLib drops those frames
// when it writes version 3; here each is first carried over into the user text frame (TXXX) of
// the same meaning that other programs read from version 3 tags, so that saving loses nothing.
#include "tags/container_writers.h"

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/relativevolumeframe.h>
#include <taglib/textidentificationframe.h>

#include <QString>

#include <cmath>

namespace vellora {

namespace {

struct V24Frame
{
    const char *id;
    const char *description; // of the TXXX frame that carries it in version 3
};

// Version 3 has no TMOO, TSST, TPRO, TDRL or TDTG; their values live on in user text frames.
// (TagLib itself converts TDOR, TDRC, TIPL and TMCL to their version 3 forms.)
constexpr V24Frame V24_TEXT_FRAMES[] = {
    {"TMOO", "MOOD"},        {"TSST", "DISCSUBTITLE"}, {"TPRO", "PRODUCEDNOTICE"},
    {"TDRL", "RELEASEDATE"}, {"TDTG", "TAGGINGDATE"},
};

TagLib::ID3v2::UserTextIdentificationFrame *user_text_frame(TagLib::ID3v2::Tag &tag,
                                                            const TagLib::String &description)
{
    for (TagLib::ID3v2::Frame *frame : tag.frameList("TXXX")) {
        auto *user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        if (user && user->description().upper() == description.upper())
            return user;
    }
    return nullptr;
}

// Adds the values to the user text frame of that description, creating it when there is none;
// values it already holds are not repeated.
void add_user_text(TagLib::ID3v2::Tag &tag, const TagLib::String &description,
                   const TagLib::StringList &values)
{
    if (values.isEmpty())
        return;
    auto *frame = user_text_frame(tag, description);
    if (!frame) {
        frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        frame->setDescription(description);
        frame->setText(values);
        tag.addFrame(frame);
        return;
    }
    TagLib::StringList held = frame->fieldList(); // the description, then the values
    if (!held.isEmpty())
        held.erase(held.begin());
    bool changed = false;
    for (const TagLib::String &value : values) {
        if (!held.contains(value)) {
            held.append(value);
            changed = true;
        }
    }
    if (changed) {
        frame->setTextEncoding(TagLib::String::UTF8);
        frame->setText(held);
    }
}

// ReplayGain in RVA2 frames ("track" or "album" adjustment of the master volume) becomes the
// REPLAYGAIN_* user texts that version 3 readers know.
void carry_relative_volume(TagLib::ID3v2::Tag &tag, TagLib::ID3v2::RelativeVolumeFrame &frame)
{
    using Frame = TagLib::ID3v2::RelativeVolumeFrame;
    if (!frame.channels().contains(Frame::MasterVolume))
        return;
    const std::string scope = frame.identification().upper() == "ALBUM" ? "ALBUM" : "TRACK";
    const float gain = frame.volumeAdjustment(Frame::MasterVolume);
    add_user_text(
        tag, TagLib::String("REPLAYGAIN_" + scope + "_GAIN"),
        TagLib::StringList(TagLib::String(QString::asprintf("%.2f dB", double(gain)).toStdString())));
    const Frame::PeakVolume peak = frame.peakVolume(Frame::MasterVolume);
    if (peak.bitsRepresentingPeak == 0 || peak.peakVolume.isEmpty())
        return;
    // The peak is an unsigned number of that many bits, full scale at 2^(bits - 1).
    double value = 0;
    for (const char byte : peak.peakVolume)
        value = value * 256 + static_cast<unsigned char>(byte);
    value /= std::ldexp(1.0, int(peak.bitsRepresentingPeak) - 1);
    add_user_text(tag, TagLib::String("REPLAYGAIN_" + scope + "_PEAK"),
                  TagLib::StringList(TagLib::String(QString::asprintf("%.6f", value).toStdString())));
}

} // namespace

std::optional<TagLib::String> v23_user_text_description(const TagLib::ByteVector &frame_id)
{
    for (const V24Frame &frame : V24_TEXT_FRAMES) {
        if (frame_id == frame.id)
            return TagLib::String(frame.description);
    }
    return std::nullopt;
}

void carry_v24_frames_into_v23(TagLib::ID3v2::Tag &tag)
{
    for (const V24Frame &known : V24_TEXT_FRAMES) {
        const TagLib::ID3v2::FrameList frames = tag.frameList(known.id); // a copy: frames are removed below
        for (TagLib::ID3v2::Frame *frame : frames) {
            if (auto *text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frame))
                add_user_text(tag, known.description, text->fieldList());
            tag.removeFrame(frame);
        }
    }
    const TagLib::ID3v2::FrameList volumes = tag.frameList("RVA2");
    for (TagLib::ID3v2::Frame *frame : volumes) {
        if (auto *volume = dynamic_cast<TagLib::ID3v2::RelativeVolumeFrame *>(frame))
            carry_relative_volume(tag, *volume);
        tag.removeFrame(frame);
    }
}

bool save_mp3_as_v23(TagLib::MPEG::File &file)
{
    int tags = TagLib::MPEG::File::ID3v2;
    if (TagLib::ID3v2::Tag *id3v2 = file.ID3v2Tag())
        carry_v24_frames_into_v23(*id3v2);
    // An existing ID3v1 tag follows the saved values (within what version 1 can hold); none is added.
    if (file.hasID3v1Tag()) {
        TagLib::Tag::duplicate(file.ID3v2Tag(true), file.ID3v1Tag(), true);
        tags |= TagLib::MPEG::File::ID3v1;
    }
    return file.save(tags, TagLib::File::StripNone, TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate);
}

} // namespace vellora
