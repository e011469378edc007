/*
 * Reads and writes the four ReplayGain fields, one per member of ReplayGainTags, in each
 * container's tag form: ID3v2 user texts for MPEG, WAVE and AIFF, and Vorbis comments or MP4
 * freeform items for the rest. Index i ties together FIELDS, members() and record_keys(), so the
 * three arrays must keep the same order. Whole-file reads pick one tag source and read every field
 * from it. Whole-file writes check the container, then set the non-empty members inside
 * edit_safely without removing anything. The read_/write_replaygain_fields overloads work on an
 * already opened tag, and their writes remove the fields whose member is blank.
 */
#include "tags/replaygain_tags.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "core/tag_schema.h"
#include "tags/container.h"
#include "tags/container_writers.h"
#include "tags/safe_save.h"
#include "tags/taglib_bridge.h"

#include <QFileInfo>

#include <taglib/aifffile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <array>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Index i here names the field of members()[i] and record_keys()[i]; reordering one array alone
// would swap values between fields.
constexpr std::array<const char *, 4> FIELDS = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK",
                                                "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK"};

// Pointers into the caller's struct in FIELDS order, so loops can fill or read the four members by
// index.
std::array<QString *, 4> members(ReplayGainTags &tags)
{
    return {&tags.track_gain, &tags.track_peak, &tags.album_gain, &tags.album_peak};
}

// The read-only twin of the overload above, in the same order.
std::array<const QString *, 4> members(const ReplayGainTags &tags)
{
    return {&tags.track_gain, &tags.track_peak, &tags.album_gain, &tags.album_peak};
}

// The freeform atom name: REPLAYGAIN_TRACK_GAIN gives ----:com.apple.iTunes:REPLAYGAIN_TRACK_GAIN.
TagLib::String mp4_name(const char *field)
{
    return TagLib::String("----:com.apple.iTunes:") + TagLib::String(field);
}

// Returns the first TXXX frame whose description equals the field name ignoring case, or null;
// later frames with the same description are never returned.
TagLib::ID3v2::UserTextIdentificationFrame *user_text(TagLib::ID3v2::Tag &tag, const char *field)
{
    // Other programs write these descriptions in lower case too.
    const TagLib::String wanted = TagLib::String(field).upper();
    for (TagLib::ID3v2::Frame *frame : tag.frameList("TXXX")) {
        // Frames listed under TXXX that are not of the user-text class are skipped by the cast.
        auto *text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        if (text && text->description().upper() == wanted)
            return text;
    }
    return nullptr;
}

QString id3_value(TagLib::ID3v2::Tag &tag, const char *field)
{
    auto *frame = user_text(tag, field);
    if (!frame)
        return {};
    // Only the first value after the description is used; a frame with a description but no text
    // reads as empty.
    const TagLib::StringList values = frame->fieldList();
    // The first field is the description.
    return values.size() > 1 ? from_taglib(values[1]).trimmed() : QString();
}

void set_id3_value(TagLib::ID3v2::Tag &tag, const char *field, const QString &value)
{
    // An existing frame, found by a case-blind match, is reused and its description rewritten to
    // the upper-case field name; other frames with the same description are left as they are.
    if (auto *frame = user_text(tag, field)) {
        frame->setDescription(field);
        frame->setText(to_taglib(value));
        return;
    }
    // With no match, a new frame with UTF-8 text is added to the tag.
    auto *frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    frame->setDescription(field);
    frame->setText(to_taglib(value));
    tag.addFrame(frame);
}

void remove_id3_values(TagLib::ID3v2::Tag &tag, const char *field)
{
    // Each pass looks the field up again and removes the frame it found, deleting it, so frames
    // that differ only in the case of their description all go; the loop ends when none match.
    while (auto *frame = user_text(tag, field))
        tag.removeFrame(frame, true);
}

QString vorbis_value(const TagLib::Ogg::XiphComment &comment, const char *field)
{
    const TagLib::Ogg::FieldListMap &fields = comment.fieldListMap();
    // Looked up by the exact key; a field present with no values reads as empty, otherwise its
    // first value is returned, trimmed.
    const auto found = fields.find(field);
    return found == fields.end() || found->second.isEmpty() ? QString()
                                                            : from_taglib(found->second.front()).trimmed();
}

QString mp4_value(const TagLib::MP4::Tag &tag, const char *field)
{
    // Freeform names are matched without regard to case, as readers do.
    const TagLib::String wanted = mp4_name(field).upper();
    // The first item whose name matches ignoring case wins; its first string value is returned
    // trimmed.
    for (const auto &[name, item] : tag.itemMap()) {
        if (name.upper() == wanted) {
            const TagLib::StringList values = item.toStringList();
            return values.isEmpty() ? QString() : from_taglib(values.front()).trimmed();
        }
    }
    return {};
}

void remove_mp4_values(TagLib::MP4::Tag &tag, const char *field)
{
    const TagLib::String wanted = mp4_name(field).upper();
    // Names are gathered first and removed afterwards, because removing items while iterating over
    // that same item map would disturb the iteration.
    TagLib::StringList stale;
    for (const auto &[name, item] : tag.itemMap())
        if (name.upper() == wanted)
            stale.append(name);
    for (const TagLib::String &name : stale)
        tag.removeItem(name);
}

void set_mp4_value(TagLib::MP4::Tag &tag, const char *field, const QString &value)
{
    // Removing every case variant first leaves one item, under the canonical name, after setItem.
    remove_mp4_values(tag, field);
    tag.setItem(mp4_name(field), TagLib::MP4::Item(TagLib::StringList(to_taglib(value))));
}

const std::array<const QString *, 4> &record_keys()
{
    // Built once: the record's custom-tag keys, in FIELDS order.
    static const std::array<const QString *, 4> keys = {
        &REPLAYGAIN_TRACK_GAIN_KEY, &REPLAYGAIN_TRACK_PEAK_KEY, &REPLAYGAIN_ALBUM_GAIN_KEY,
        &REPLAYGAIN_ALBUM_PEAK_KEY};
    return keys;
}

// Calls read once per field in FIELDS order and stores each result in the matching member.
template <typename Read> ReplayGainTags read_each(Read &&read)
{
    ReplayGainTags tags;
    const std::array<QString *, 4> out = members(tags);
    for (std::size_t i = 0; i < FIELDS.size(); ++i)
        *out[i] = read(FIELDS[i]);
    return tags;
}

template <typename Set, typename Remove>
void write_each(const ReplayGainTags &values, Set &&set, Remove &&remove)
{
    const std::array<const QString *, 4> in = members(values);
    // Values are trimmed first: a member holding only spaces removes the field, and " -6.02 dB "
    // is written as "-6.02 dB".
    for (std::size_t i = 0; i < FIELDS.size(); ++i) {
        if (in[i]->trimmed().isEmpty())
            remove(FIELDS[i]);
        else
            set(FIELDS[i], in[i]->trimmed());
    }
}

// WAVE and AIFF files yield their ID3v2 tag; any other file type yields null, which sends callers
// on to the Vorbis or MP4 path.
TagLib::ID3v2::Tag *riff_id3(TagLib::File &file)
{
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(&file))
        return wav->ID3v2Tag();
    if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(&file))
        return aiff->tag();
    return nullptr;
}

// Used for both refusals in write_replaygain_tags; an empty extension is named as an unknown
// format.
QString not_supported(const QString &extension)
{
    return tr("Saving tags to %1 is not supported.", "%1 のタグ保存は未対応です。")
        .arg(extension.isEmpty() ? tr("unknown format", "不明な形式") : extension);
}

} // namespace

ReplayGainTags read_replaygain_tags(const QString &path)
{
    ReplayGainTags tags;
    // A file that cannot be opened yields all members empty.
    OpenedAudioFile opened = open_audio_file(path);
    if (!opened)
        return tags;
    // Lower-cased with a leading dot: Song.FLAC gives .flac, the form plain_tag is given.
    const QString extension = u"."_s + QFileInfo(path).suffix().toLower();
    const std::array<QString *, 4> out = members(tags);
    TagLib::ID3v2::Tag *id3 = nullptr;
    // For MPEG the ID3v2 tag is looked up without being created, so reading never adds one; an MP3
    // without that tag falls through to the plain tag.
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(opened.get()))
        id3 = mpeg->ID3v2Tag(false);
    else
        id3 = riff_id3(*opened.get());
    // When an ID3v2 tag was found the plain tag is not looked up at all.
    const PlainTag plain = id3 ? PlainTag{} : plain_tag(opened.get(), extension, false);
    // Each field comes from the first source present, in the order ID3v2, Vorbis comment, MP4;
    // with none, the member stays empty.
    for (std::size_t i = 0; i < FIELDS.size(); ++i) {
        if (id3)
            *out[i] = id3_value(*id3, FIELDS[i]);
        else if (plain.vorbis)
            *out[i] = vorbis_value(*plain.vorbis, FIELDS[i]);
        else if (plain.mp4)
            *out[i] = mp4_value(*plain.mp4, FIELDS[i]);
    }
    return tags;
}

bool write_replaygain_tags(const QString &path, const ReplayGainTags &values)
{
    const WritableAudioFile file = examine_for_writing(path);
    const std::array<const QString *, 4> in = members(values);
    // Built once, since both the early refusal and the refusal inside the edit use it.
    const auto unsupported = not_supported(file.extension);
    // Containers outside this list are refused before edit_safely makes any working copy.
    switch (file.container) {
    case Container::Mpeg:
    case Container::Wave:
    case Container::Aiff:
    case Container::Flac:
    case Container::OggVorbis:
    case Container::OggOpus:
    case Container::OggFlac:
    case Container::OggSpeex:
    case Container::Mp4:
        break;
    default:
        throw TagError(unsupported);
    }
    // The edit returns only Saved or NotSaved, never Unchanged, so a successful call always saves
    // and replaces the file, even when every member is empty.
    return edit_safely(file, tags_not_saved_message(), [&](TagLib::File &opened) {
        // Only non-empty members are set and nothing is removed, so a field whose member is empty
        // keeps what the file held.
        const auto each = [&](auto &&set) {
            for (std::size_t i = 0; i < FIELDS.size(); ++i)
                if (!in[i]->isEmpty())
                    set(FIELDS[i], *in[i]);
        };
        if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(&opened)) {
            // The true argument creates the ID3v2 tag when the MP3 has none.
            TagLib::ID3v2::Tag &tag = *mpeg->ID3v2Tag(true);
            each([&](const char *field, const QString &value) { set_id3_value(tag, field, value); });
            return save_mp3_as_v23(*mpeg) ? TagEdit::Saved : TagEdit::NotSaved;
        }
        if (TagLib::ID3v2::Tag *tag = riff_id3(opened)) {
            each([&](const char *field, const QString &value) { set_id3_value(*tag, field, value); });
            // WAVE is saved with its ID3v2 tag only and StripNone, so other tags the file holds
            // are not stripped; AIFF takes the plain save below.
            if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(&opened))
                return wav->save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone) ? TagEdit::Saved
                                                                                          : TagEdit::NotSaved;
            return opened.save() ? TagEdit::Saved : TagEdit::NotSaved;
        }
        const PlainTag plain = plain_tag(&opened, file.extension, true);
        if (plain.vorbis) {
            each([&](const char *field, const QString &value) {
                // addField with true replaces every existing value of the field.
                plain.vorbis->addField(field, to_taglib(value), true);
            });
        } else if (plain.mp4) {
            each([&](const char *field, const QString &value) { set_mp4_value(*plain.mp4, field, value); });
        } else {
            // Thrown inside the edit, so edit_safely drops the working copy and the file stays as
            // it was.
            throw TagError(unsupported);
        }
        return opened.save() ? TagEdit::Saved : TagEdit::NotSaved;
    });
}

// Reads each record key in FIELDS order and converts its value to text.
ReplayGainTags replaygain_tags_of(const Track &track)
{
    ReplayGainTags tags;
    const std::array<QString *, 4> out = members(tags);
    for (std::size_t i = 0; i < out.size(); ++i)
        *out[i] = track.tag_value(*record_keys()[i]).toString();
    return tags;
}

// Only non-empty members produce a pair, in FIELDS order, so an all-empty struct gives an empty
// list.
std::vector<std::pair<QString, QVariant>> replaygain_tag_values(const ReplayGainTags &values)
{
    std::vector<std::pair<QString, QVariant>> list;
    const std::array<const QString *, 4> in = members(values);
    for (std::size_t i = 0; i < in.size(); ++i)
        if (!in[i]->isEmpty())
            list.emplace_back(*record_keys()[i], *in[i]);
    return list;
}

// Each overload reads the four fields from an already opened tag with the matching per-format
// reader.
ReplayGainTags read_replaygain_fields(TagLib::ID3v2::Tag &tag)
{
    return read_each([&](const char *field) { return id3_value(tag, field); });
}

ReplayGainTags read_replaygain_fields(const TagLib::Ogg::XiphComment &comment)
{
    return read_each([&](const char *field) { return vorbis_value(comment, field); });
}

ReplayGainTags read_replaygain_fields(const TagLib::MP4::Tag &tag)
{
    return read_each([&](const char *field) { return mp4_value(tag, field); });
}

// Unlike write_replaygain_tags, a blank member here removes the field; for ID3v2 every frame
// matching case-blind goes.
void write_replaygain_fields(TagLib::ID3v2::Tag &tag, const ReplayGainTags &values)
{
    write_each(
        values, [&](const char *field, const QString &value) { set_id3_value(tag, field, value); },
        [&](const char *field) { remove_id3_values(tag, field); });
}

void write_replaygain_fields(TagLib::Ogg::XiphComment &comment, const ReplayGainTags &values)
{
    write_each(
        values,
        [&](const char *field, const QString &value) { comment.addField(field, to_taglib(value), true); },
        [&](const char *field) { comment.removeFields(field); });
}

void write_replaygain_fields(TagLib::MP4::Tag &tag, const ReplayGainTags &values)
{
    // Setting and removing both clear every case variant of the item name first.
    write_each(
        values, [&](const char *field, const QString &value) { set_mp4_value(tag, field, value); },
        [&](const char *field) { remove_mp4_values(tag, field); });
}

} // namespace vellora
