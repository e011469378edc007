// MP3 tags are written as ID3v2.3, which lacks some frames of ID3v2.4. TagLib drops those frames
// when it writes version 3; here each is first carried over into the user text frame (TXXX) of
// the same meaning that other programs read from version 3 tags, so that saving loses nothing.
#include "tags/container_writers.h"

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/relativevolumeframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unknownframe.h>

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
// (TagLib itself converts TIPL and TMCL to their version 3 forms; the dates are carried below.)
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

// The text of a frame TagLib keeps only as raw bytes (a version 2.3 frame it has no class for,
// such as TIME): an encoding byte, then the text.
TagLib::String raw_frame_text(const TagLib::ID3v2::Frame &frame)
{
    const auto *unknown = dynamic_cast<const TagLib::ID3v2::UnknownFrame *>(&frame);
    if (const auto *text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame *>(&frame))
        return text->toString();
    if (!unknown || unknown->data().size() < 2)
        return {};
    const auto encoding = static_cast<unsigned char>(unknown->data()[0]);
    if (encoding > TagLib::String::UTF8)
        return {};
    return TagLib::String(unknown->data().mid(1), TagLib::String::Type(encoding)).stripWhiteSpace();
}

bool digits(const TagLib::String &text, unsigned int from, unsigned int count)
{
    if (text.size() < from + count)
        return false;
    for (unsigned int i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

TagLib::ID3v2::TextIdentificationFrame *text_frame(const char *id, const TagLib::String &text)
{
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(id), TagLib::String::Latin1);
    frame->setText(text);
    return frame;
}

void remove_frames(TagLib::ID3v2::Tag &tag, const char *id)
{
    const TagLib::ID3v2::FrameList frames = tag.frameList(id);
    for (TagLib::ID3v2::Frame *frame : frames)
        tag.removeFrame(frame);
}

// The recording time (TDRC, "yyyy-MM-ddTHH:mm[:ss]", or with a space before the time as TagLib's
// properties give it) in version 2.3's own frames: year (TYER),
// day and month (TDAT, "ddMM") and time (TIME, "HHmm"). TagLib writes the first two itself but
// drops the time, and reads TIME back into nothing: so the whole time is carried here, and a time
// read from an earlier version 2.3 save is joined to the date again first.
void carry_recording_time(TagLib::ID3v2::Tag &tag)
{
    const TagLib::ID3v2::FrameList recorded = tag.frameList("TDRC");
    if (recorded.isEmpty())
        return;
    TagLib::String time = raw_frame_text(*recorded.front());
    if (time.size() == 10 && !tag.frameList("TIME").isEmpty()) {
        const TagLib::String clock = raw_frame_text(*tag.frameList("TIME").front());
        if (clock.size() == 4 && digits(clock, 0, 4))
            time += "T" + clock.substr(0, 2) + ":" + clock.substr(2, 2);
    }
    if (!digits(time, 0, 4))
        return; // not a time TagLib or a version 2.3 frame could hold: left to TagLib
    for (const char *id : {"TDRC", "TYER", "TDAT", "TIME"})
        remove_frames(tag, id);
    tag.addFrame(text_frame("TYER", time.substr(0, 4)));
    if (time.size() >= 10 && time[4] == '-' && time[7] == '-' && digits(time, 5, 2) && digits(time, 8, 2)) {
        tag.addFrame(text_frame("TDAT", time.substr(8, 2) + time.substr(5, 2)));
        if (time.size() >= 16 && (time[10] == 'T' || time[10] == ' ') && time[13] == ':' &&
            digits(time, 11, 2) && digits(time, 14, 2))
            tag.addFrame(text_frame("TIME", time.substr(11, 2) + time.substr(14, 2)));
    }
}

// The original release time (TDOR): version 2.3's TORY holds its year, which TagLib writes; a
// fuller value also goes into the user text frame ORIGINALDATE. A TORY read back with that frame
// beside it keeps the frame while their years agree; a changed year makes the frame stale.
void carry_original_release_time(TagLib::ID3v2::Tag &tag)
{
    const TagLib::String description = "ORIGINALDATE";
    const TagLib::ID3v2::FrameList original = tag.frameList("TDOR");
    auto *carried = user_text_frame(tag, description);
    const TagLib::String value = original.isEmpty() ? TagLib::String() : raw_frame_text(*original.front());
    if (value.size() > 4) {
        if (carried)
            tag.removeFrame(carried);
        add_user_text(tag, description, TagLib::StringList(value));
        return;
    }
    if (carried && (value.isEmpty() || !carried->toString().startsWith(value)))
        tag.removeFrame(carried);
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
    carry_recording_time(tag);
    carry_original_release_time(tag);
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
