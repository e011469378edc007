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

void replace_text_frame(TagLib::ID3v2::Tag &tag, const char *id, const QString &value)
{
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

void _set_id3_frames(TagLib::ID3v2::Tag &tag, const Track &track)
{
    replace_text_frame(tag, "TIT2", track.title);
    replace_text_frame(tag, "TPE1", track.artist);
    replace_text_frame(tag, "TALB", track.album);
    replace_text_frame(tag, "TCON", track.genre);
    replace_text_frame(tag, "TPOS", pair_text(track.disc_number, track.disc_total));
    replace_text_frame(tag, "TRCK", pair_text(track.track_number, track.track_total));

    tag.removeFrames("USLT");
    if (const QString lyrics = lyrics_text(track); !lyrics.isEmpty()) {
        auto *frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        frame->setLanguage("und");
        frame->setDescription(TagLib::String());
        frame->setText(to_taglib(lyrics));
        tag.addFrame(frame);
    }
}

void write_id3_app_tags(TagLib::ID3v2::Tag &tag, const Track &track)
{
    // Copies of the frame lists: removing a frame changes the tag's own lists.
    const TagLib::ID3v2::FrameList user_frames = tag.frameList("TXXX");
    for (TagLib::ID3v2::Frame *frame : user_frames) {
        auto *user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        if (user && from_taglib(user->description()) == APP_TAG_DESCRIPTION)
            tag.removeFrame(frame);
    }
    auto *payload = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    payload->setDescription(to_taglib(APP_TAG_DESCRIPTION));
    payload->setText(to_taglib(_custom_tag_payload(track)));
    tag.addFrame(payload);

    const TagLib::ID3v2::FrameList ratings = tag.frameList("POPM");
    for (TagLib::ID3v2::Frame *frame : ratings) {
        auto *popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frame);
        if (popm && from_taglib(popm->email()) == WMP_RATING_OWNER)
            tag.removeFrame(frame);
    }
    const int stars = track.tag_value(RATING_WMP_KEY).toInt();
    if (stars >= 1 && stars <= 5) {
        auto *popm = new TagLib::ID3v2::PopularimeterFrame();
        popm->setEmail(to_taglib(WMP_RATING_OWNER));
        popm->setRating(wmp_rating_byte(stars));
        popm->setCounter(0);
        tag.addFrame(popm);
    }
}

} // namespace vellora
