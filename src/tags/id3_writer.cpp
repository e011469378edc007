#include "tags/container_writers.h"

#include "core/custom_tag_payload.h"

#include <taglib/id3v2tag.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

QString pair_text(const QString &number, const QString &total)
{
    const QString n = number.trimmed();
    const QString t = total.trimmed();
    return t.isEmpty() ? n : n + u'/' + t;
}

// The only frame with this ID, if there is exactly one.
TagLib::ID3v2::Frame *single_frame(TagLib::ID3v2::Tag &tag, const TagLib::ByteVector &id)
{
    const auto &frames = tag.frameListMap();
    const auto found = frames.find(id);
    return found != frames.end() && found->second.size() == 1 ? found->second.front() : nullptr;
}

void replace_text_frame(TagLib::ID3v2::Tag &tag, const char *id, const QString &value)
{
    // A frame whose value, as reading gives it (its first), is the record's stays as it is, with
    // every further value it holds (most fields of most saves are unchanged); only its encoding is
    // set, so that it is written as UTF-16 like a new one.
    if (!value.isEmpty()) {
        if (auto *text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(single_frame(tag, id));
            text && !text->fieldList().isEmpty() && text->fieldList().front() == to_taglib(value)) {
            text->setTextEncoding(TagLib::String::UTF8);
            return;
        }
    }
    tag.removeFrames(id);
    if (value.isEmpty())
        return;
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(to_taglib(value));
    tag.addFrame(frame);
}

} // namespace

QString lyrics_text(const Track &track)
{
    return track.tag_value(u"unsycedlyrics"_s).toString();
}

void set_id3_frames(TagLib::ID3v2::Tag &tag, const Track &track)
{
    replace_text_frame(tag, "TIT2", track.title);
    replace_text_frame(tag, "TPE1", track.artist);
    replace_text_frame(tag, "TALB", track.album);
    replace_text_frame(tag, "TCON", track.genre);
    replace_text_frame(tag, "TPOS", pair_text(track.disc_number, track.disc_total));
    replace_text_frame(tag, "TRCK", pair_text(track.track_number, track.track_total));

    const QString lyrics = lyrics_text(track);
    if (auto *existing = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(single_frame(tag, "USLT"));
        existing && !lyrics.isEmpty() && existing->language() == "und" && existing->description().isEmpty() &&
        from_taglib(existing->text()) == lyrics) {
        existing->setTextEncoding(TagLib::String::UTF8);
        return;
    }
    tag.removeFrames("USLT");
    if (!lyrics.isEmpty()) {
        auto *frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        frame->setLanguage("und");
        frame->setDescription(TagLib::String());
        frame->setText(to_taglib(lyrics));
        tag.addFrame(frame);
    }
}

void write_id3_app_tags(TagLib::ID3v2::Tag &tag, const Track &track)
{
    // Our frames are replaced unless one already holds the value; other programs' frames stay.
    // Copies of the frame lists: removing a frame changes the tag's own lists.
    const TagLib::String payload_text = to_taglib(encode_custom_tag_payload(track));
    bool payload_kept = false;
    const TagLib::ID3v2::FrameList user_frames = tag.frameList("TXXX");
    for (TagLib::ID3v2::Frame *frame : user_frames) {
        auto *user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        if (!user || from_taglib(user->description()) != APP_TAG_DESCRIPTION)
            continue;
        const TagLib::StringList fields = user->fieldList(); // the description, then the text
        if (!payload_kept && fields.size() == 2 && fields[1] == payload_text) {
            user->setTextEncoding(TagLib::String::UTF8);
            payload_kept = true;
        } else {
            tag.removeFrame(frame);
        }
    }
    if (!payload_kept) {
        auto *payload = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        payload->setDescription(to_taglib(APP_TAG_DESCRIPTION));
        payload->setText(payload_text);
        tag.addFrame(payload);
    }

    const int stars = track.tag_value(RATING_WMP_KEY).toInt();
    const bool rated = stars >= 1 && stars <= 5;
    bool rating_kept = false;
    const TagLib::ID3v2::FrameList ratings = tag.frameList("POPM");
    for (TagLib::ID3v2::Frame *frame : ratings) {
        auto *popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frame);
        if (!popm || from_taglib(popm->email()) != WMP_RATING_OWNER)
            continue;
        if (rated && !rating_kept && popm->rating() == wmp_rating_byte(stars) && popm->counter() == 0)
            rating_kept = true;
        else
            tag.removeFrame(frame);
    }
    if (rated && !rating_kept) {
        auto *popm = new TagLib::ID3v2::PopularimeterFrame();
        popm->setEmail(to_taglib(WMP_RATING_OWNER));
        popm->setRating(wmp_rating_byte(stars));
        popm->setCounter(0);
        tag.addFrame(popm);
    }
}

} // namespace vellora
