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
#include <vector>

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

// Whether a frame of the field's ID and description holds this value first, as reading shows it:
// then the field is unchanged and keeps every value it holds.
bool holds_first(TagLib::ID3v2::Frame *frame, const TagLib::String &value)
{
    if (auto *user_text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame)) {
        const TagLib::StringList fields = user_text->fieldList(); // the description, then the values
        return fields.size() >= 2 && fields[1] == value;
    }
    if (auto *text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frame))
        return !text->fieldList().isEmpty() && text->fieldList().front() == value;
    if (auto *comment = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame))
        return comment->text() == value;
    return false;
}

// What TagLib's translation of a property key gives in ID3v2: the frame ID and, for comments,
// user texts and user links, the description.
struct Id3Target
{
    TagLib::ByteVector id;
    std::optional<TagLib::String> description;
};

std::optional<Id3Target> id3_target(const TagLib::String &property)
{
    std::unique_ptr<TagLib::ID3v2::Frame> probe(
        TagLib::ID3v2::Frame::createTextualFrame(property, TagLib::StringList(TagLib::String("-"))));
    if (!probe)
        return std::nullopt;
    // MP3 tags are saved as version 2.3: a frame of version 2.4 only is written as the user text
    // frame of the same meaning, where version 2.3 readers find it.
    if (const std::optional<TagLib::String> description = v23_user_text_description(probe->frameID()))
        return Id3Target{"TXXX", *description};
    return Id3Target{probe->frameID(), frame_description(probe.get())};
}

TagLib::ID3v2::Frame *create_frame(const TagLib::String &property, const Id3Target &target,
                                   const TagLib::String &value)
{
    if (target.id == "TXXX" && target.description) {
        auto *frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        frame->setDescription(*target.description);
        frame->setText(value);
        return frame;
    }
    TagLib::ID3v2::Frame *frame =
        TagLib::ID3v2::Frame::createTextualFrame(property, TagLib::StringList(value));
    use_utf8(frame);
    return frame;
}

// Sets or removes one field in an ID3v2 tag: only frames of that ID (and description) are
// replaced, and a field that already holds the value is left as it is; all other frames stay.
void set_id3_field(TagLib::ID3v2::Tag &tag, const TagLib::String &property, const Id3Target &target,
                   const QString &value)
{
    const auto &frames = tag.frameListMap();
    const auto found = frames.find(target.id);
    if (found == frames.end() && value.isEmpty())
        return; // the common case: nothing to write and nothing to remove
    std::vector<TagLib::ID3v2::Frame *> matching;
    if (found != frames.end()) {
        for (TagLib::ID3v2::Frame *frame : found->second) {
            // User text descriptions are compared as TagLib's name view compares them, ignoring case.
            const std::optional<TagLib::String> description = frame_description(frame);
            if (description == target.description ||
                (target.id == "TXXX" && description && target.description &&
                 description->upper() == target.description->upper()))
                matching.push_back(frame);
        }
    }
    if (value.isEmpty() && matching.empty())
        return;
    const TagLib::String wanted = to_taglib(value);
    if (matching.size() == 1 && !value.isEmpty() && holds_first(matching.front(), wanted)) {
        use_utf8(matching.front()); // written as UTF-16 like every frame we write
        return;
    }
    for (TagLib::ID3v2::Frame *frame : matching)
        tag.removeFrame(frame);
    if (!value.isEmpty())
        tag.addFrame(create_frame(property, target, wanted));
}

// Whether an MP4 tag keeps this value of the property as it is. Number and flag atoms (tempo, TV
// season and episode, movement number and count, compilation, podcast …) turn text that is not a
// number into 0: "Season 1" would be stored as season 0.
bool mp4_keeps(const TagLib::String &property, const TagLib::String &value)
{
    TagLib::MP4::Tag scratch;
    TagLib::PropertyMap wanted;
    wanted.insert(property, TagLib::StringList(value));
    scratch.setProperties(wanted);
    const TagLib::PropertyMap stored = scratch.properties();
    const auto found = stored.find(property);
    if (found == stored.end() || found->second.isEmpty())
        return true; // a key TagLib refuses is skipped by TagLib itself
    return found->second.front() == value || found->second.front() == value.stripWhiteSpace();
}

// Sets or removes one field in an MP4 property map through TagLib's translation of the key; a
// value the atom cannot hold as it is is skipped. True when the map changed.
bool set_mp4_field(TagLib::PropertyMap &properties, const TagLib::String &property, const QString &value)
{
    // Our property keys are upper case, as the map keeps its keys: the plain map's look-up serves.
    auto &map = static_cast<TagLib::SimplePropertyMap &>(properties);
    const auto existing = map.find(property);
    if (value.isEmpty()) {
        if (existing == map.end())
            return false;
        map.erase(existing);
        return true;
    }
    const TagLib::String wanted = to_taglib(value);
    if (existing != map.end() && !existing->second.isEmpty() && existing->second.front() == wanted)
        return false; // unchanged, with every value it holds
    if (!mp4_keeps(property, wanted))
        return false;
    map[property] = TagLib::StringList(wanted);
    return true;
}

} // namespace

void write_mapped_custom_fields(TagLib::Tag &tag, TagFamily family, const Track &track)
{
    auto *id3 = dynamic_cast<TagLib::ID3v2::Tag *>(&tag);
    auto *mp4 = dynamic_cast<TagLib::MP4::Tag *>(&tag);
    TagLib::PropertyMap properties = mp4 ? mp4->properties() : TagLib::PropertyMap();
    bool mp4_changed = false;
    // The custom tags that have a standard frame or atom, with its property key (and, in ID3v2, the
    // frame it becomes); built once per family.
    struct Field
    {
        QString key;
        TagLib::String property;
        std::optional<Id3Target> id3;
    };
    static const auto build = [](TagFamily f) {
        std::vector<Field> list;
        for (const QStringView key_view : TAG_KEYS) {
            const QString key = key_view.toString();
            if (is_core_tag_key(key) || key == RATING_WMP_KEY || key == u"unsycedlyrics" ||
                is_replaygain_tag_key(key))
                continue; // the lyrics frame or atom belongs to the core write
            const std::optional<TagLib::String> property = mapped_property_key(easy_field_name(key), f);
            if (!property)
                continue;
            std::optional<Id3Target> target = f == TagFamily::Id3 ? id3_target(*property) : std::nullopt;
            if (f != TagFamily::Id3 || target)
                list.push_back({key, *property, std::move(target)});
        }
        return list;
    };
    const std::vector<Field> &fields = per_family(family, build);
    for (const Field &field : fields) {
        const QVariant *stored = track.custom_tags.find(field.key);
        const QString value = stored ? stored->toString() : QString();
        if (id3 && field.id3)
            set_id3_field(*id3, field.property, *field.id3, value);
        else if (mp4)
            mp4_changed |= set_mp4_field(properties, field.property, value);
    }
    // Atoms the properties do not describe (pictures, other programs' freeform atoms) stay;
    // keys the container refuses are skipped by TagLib.
    if (mp4_changed)
        mp4->setProperties(properties);
}

} // namespace vellora
