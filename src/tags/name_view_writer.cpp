#include "tags/container_writers.h"

#include "core/tag_schema.h"
#include "tags/field_names.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/urllinkframe.h>

#include <map>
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

// What TagLib's translation of a property key gives in ID3v2: the frame ID and, for comments,
// user texts and user links, the description. Learnt once per key.
struct Id3Target
{
    TagLib::ByteVector id;
    std::optional<TagLib::String> description;
};

const Id3Target *id3_target(const TagLib::String &property)
{
    static std::map<TagLib::String, std::optional<Id3Target>> cache;
    auto it = cache.find(property);
    if (it == cache.end()) {
        std::unique_ptr<TagLib::ID3v2::Frame> probe(
            TagLib::ID3v2::Frame::createTextualFrame(property, TagLib::StringList(TagLib::String("-"))));
        std::optional<Id3Target> target;
        if (probe)
            target = Id3Target{probe->frameID(), frame_description(probe.get())};
        it = cache.emplace(property, target).first;
    }
    return it->second ? &*it->second : nullptr;
}

// Sets or removes one field in an ID3v2 tag: only frames of that ID (and description) are
// replaced, and a field that already holds the value is left as it is; all other frames stay.
void set_id3_field(TagLib::ID3v2::Tag &tag, const TagLib::String &property, const QString &value)
{
    const Id3Target *target = id3_target(property);
    if (!target)
        return;
    const auto &frames = tag.frameListMap();
    const auto found = frames.find(target->id);
    TagLib::ID3v2::FrameList matching;
    if (found != frames.end()) {
        for (TagLib::ID3v2::Frame *frame : found->second) {
            if (frame_description(frame) == target->description)
                matching.append(frame);
        }
    }
    if (value.isEmpty() && matching.isEmpty())
        return;
    const TagLib::String wanted = to_taglib(value);
    auto *text = matching.size() == 1 ? dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(matching.front()) : nullptr;
    if (text && !value.isEmpty() && text->fieldList() == TagLib::StringList(wanted))
        return;
    for (TagLib::ID3v2::Frame *frame : matching)
        tag.removeFrame(frame);
    if (!value.isEmpty()) {
        TagLib::ID3v2::Frame *frame = TagLib::ID3v2::Frame::createTextualFrame(property, TagLib::StringList(wanted));
        use_utf8(frame);
        tag.addFrame(frame);
    }
}

// Sets or removes one field in an MP4 property map through TagLib's translation of the key; a
// tempo that is not a number is skipped (TagLib would store it as 0). True when the map changed.
bool set_mp4_field(TagLib::PropertyMap &properties, const TagLib::String &property, const QString &value)
{
    if (property == "BPM" && !value.isEmpty() && !text_to_integer(value))
        return false;
    if (value.isEmpty()) {
        if (!properties.contains(property))
            return false;
        properties.erase(property);
        return true;
    }
    const TagLib::StringList wanted(to_taglib(value));
    if (properties.contains(property) && properties[property] == wanted)
        return false;
    properties.replace(property, wanted);
    return true;
}

} // namespace

void write_mapped_custom_fields(TagLib::Tag &tag, TagFamily family, const Track &track)
{
    auto *id3 = dynamic_cast<TagLib::ID3v2::Tag *>(&tag);
    auto *mp4 = dynamic_cast<TagLib::MP4::Tag *>(&tag);
    TagLib::PropertyMap properties = mp4 ? mp4->properties() : TagLib::PropertyMap();
    bool mp4_changed = false;
    // The custom tags that have a standard frame or atom, with its property key; built once per family.
    static const auto build = [](TagFamily f) {
        std::vector<std::pair<QString, TagLib::String>> list;
        for (const QStringView key_view : TAG_KEYS) {
            const QString key = key_view.toString();
            if (is_core_tag_key(key) || key == RATING_WMP_KEY || key == u"unsycedlyrics")
                continue; // the lyrics frame or atom belongs to the core write
            if (const std::optional<TagLib::String> property = mapped_property_key(easy_field_name(key), f))
                list.emplace_back(key, *property);
        }
        return list;
    };
    static const std::vector<std::pair<QString, TagLib::String>> id3_fields = build(TagFamily::Id3);
    static const std::vector<std::pair<QString, TagLib::String>> mp4_fields = build(TagFamily::Mp4);
    static const std::vector<std::pair<QString, TagLib::String>> other_fields = build(TagFamily::Other);
    const auto &fields = family == TagFamily::Id3 ? id3_fields : family == TagFamily::Mp4 ? mp4_fields : other_fields;
    for (const auto &[key, property] : fields) {
        const QVariant *stored = track.custom_tags.find(key);
        const QString value = stored ? stored->toString() : QString();
        if (id3)
            set_id3_field(*id3, property, value);
        else if (mp4)
            mp4_changed |= set_mp4_field(properties, property, value);
    }
    // Atoms the properties do not describe (pictures, other programs' freeform atoms) stay;
    // keys the container refuses are skipped by TagLib.
    if (mp4_changed)
        mp4->setProperties(properties);
}

} // namespace vellora
