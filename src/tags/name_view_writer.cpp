#include "tags/container_writers.h"

#include "core/tag_schema.h"
#include "tags/field_names.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/urllinkframe.h>

#include <memory>

namespace vellora {

namespace {

// The description that tells frames of one ID apart (comments, user texts and links), if any.
std::optional<TagLib::String> frame_description(TagLib::ID3v2::Frame *frame)
{
    if (auto *comment = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame))
        return comment->description();
    if (auto *user_text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame))
        return user_text->description();
    if (auto *user_url = dynamic_cast<TagLib::ID3v2::UserUrlLinkFrame *>(frame))
        return user_url->description();
    return std::nullopt;
}

void use_utf8(TagLib::ID3v2::Frame *frame)
{
    if (auto *text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frame))
        text->setTextEncoding(TagLib::String::UTF8);
    else if (auto *comment = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame))
        comment->setTextEncoding(TagLib::String::UTF8);
    else if (auto *user_url = dynamic_cast<TagLib::ID3v2::UserUrlLinkFrame *>(frame))
        user_url->setTextEncoding(TagLib::String::UTF8);
}

// Sets or removes one field in an ID3v2 tag: TagLib's own translation of the property key gives
// the frame, and only frames of that ID (and description) are replaced; all others stay.
void set_id3_field(TagLib::ID3v2::Tag &tag, const TagLib::String &property, const QString &value)
{
    const TagLib::StringList values(to_taglib(value.isEmpty() ? QStringLiteral("-") : value));
    std::unique_ptr<TagLib::ID3v2::Frame> frame(TagLib::ID3v2::Frame::createTextualFrame(property, values));
    if (!frame)
        return;
    const std::optional<TagLib::String> description = frame_description(frame.get());
    const TagLib::ID3v2::FrameList existing = tag.frameList(frame->frameID());
    for (TagLib::ID3v2::Frame *old : existing) {
        if (frame_description(old) == description)
            tag.removeFrame(old);
    }
    if (!value.isEmpty()) {
        use_utf8(frame.get());
        tag.addFrame(frame.release());
    }
}

// Sets or removes one field in an MP4 tag through TagLib's translation of the property key;
// a key or value the container refuses is skipped.
void set_mp4_field(TagLib::MP4::Tag &tag, const TagLib::String &property, const QString &value)
{
    // TagLib would store text that is not a number as a tempo of 0: refuse it instead.
    if (property == "BPM" && !value.isEmpty() && !text_to_integer(value))
        return;
    TagLib::PropertyMap properties = tag.properties();
    if (value.isEmpty()) {
        if (!properties.contains(property))
            return;
        properties.erase(property);
    } else {
        properties.replace(property, TagLib::StringList(to_taglib(value)));
    }
    tag.setProperties(properties);
}

} // namespace

void write_mapped_custom_fields(TagLib::Tag &tag, TagFamily family, const Track &track)
{
    auto *id3 = dynamic_cast<TagLib::ID3v2::Tag *>(&tag);
    auto *mp4 = dynamic_cast<TagLib::MP4::Tag *>(&tag);
    for (const QStringView key_view : TAG_KEYS) {
        const QString key = key_view.toString();
        if (is_core_tag_key(key) || key == RATING_WMP_KEY || key == u"unsycedlyrics")
            continue; // the lyrics frame or atom belongs to the core write
        const std::optional<TagLib::String> property = mapped_property_key(easy_field_name(key), family);
        if (!property)
            continue;
        const QString value = track.tag_value(key).toString();
        if (id3)
            set_id3_field(*id3, *property, value);
        else if (mp4)
            set_mp4_field(*mp4, *property, value);
    }
}

} // namespace vellora
