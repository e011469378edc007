/*
 * Reads, embeds and removes cover pictures, choosing where they live by container: FLAC picture
 * blocks, the MP4 "covr" item, or ID3v2 APIC frames for MP3, WAVE and AIFF. Reading opens the file
 * directly and returns the first picture it finds. Writing first examines the target, then passes
 * edit_safely a callback that edits the opened TagLib file and reports a TagEdit. has_pictures and
 * remove_pictures use the same container dispatch, so detection and removal look in the same
 * place. remove_artwork checks for pictures on a read-only open before any write, so a file
 * without pictures is never written.
 */
#include "tags/artwork.h"

#include "core/errors.h"
#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/i18n.h"
#include "core/image_types.h"
#include "tags/container_writers.h"
#include "tags/safe_save.h"
#include "tags/taglib_bridge.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Written as the description of every embedded picture; its UTF-8 size also counts toward the FLAC
// block limit checked in embed_artwork.
const QString COVER_DESCRIPTION = u"Cover"_s;

// An empty extension would leave a blank where the format goes in a message, so a translated
// placeholder takes its place.
QString extension_for_message(const QString &extension)
{
    return extension.isEmpty() ? tr("unknown format", "不明な形式") : extension;
}

// Takes the first attached-picture frame whatever its picture type, and reports a frame without a
// MIME type as image/jpeg. A null tag yields nothing.
std::optional<Artwork> first_apic(TagLib::ID3v2::Tag *tag)
{
    if (!tag)
        return std::nullopt;
    for (TagLib::ID3v2::Frame *frame : tag->frameList()) {
        if (auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame)) {
            const QString mime = from_taglib(picture->mimeType());
            return Artwork{from_taglib(picture->picture()), mime.isEmpty() ? u"image/jpeg"_s : mime};
        }
    }
    return std::nullopt;
}

// Every APIC frame is dropped before the new front cover is added, so the tag ends with exactly
// one picture; addFrame gives the tag ownership of the frame.
void replace_apic(TagLib::ID3v2::Tag &tag, const QByteArray &image, const QString &mime)
{
    tag.removeFrames("APIC");
    auto *picture = new TagLib::ID3v2::AttachedPictureFrame();
    picture->setTextEncoding(TagLib::String::UTF8);
    picture->setMimeType(to_taglib(mime));
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setDescription(to_taglib(COVER_DESCRIPTION));
    picture->setPicture(to_taglib_bytes(image));
    tag.addFrame(picture);
}

// The comparison is exact and case-sensitive, so ".MP3" does not match.
bool holds_id3_by_extension(const QString &extension)
{
    return extension == u".mp3" || extension == u".wav" || extension == u".aif" || extension == u".aiff";
}

// The ID3v2 tag of an opened MP3, WAVE or AIFF file; `create` adds an empty one when it has none.
TagLib::ID3v2::Tag *id3_tag(TagLib::File &file, bool create)
{
    // MPEG creates its tag on demand; WAVE and AIFF check hasID3v2Tag first, so a lookup without
    // `create` gives null for a file with no tag.
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(&file))
        return mpeg->ID3v2Tag(create);
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(&file))
        return create || wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr;
    if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(&file))
        return create || aiff->hasID3v2Tag() ? aiff->tag() : nullptr;
    return nullptr;
}

// MP3 is saved through save_mp3_as_v23. WAVE saves only its ID3v2 tag and strips none of its other
// tags. Every other file uses its plain save().
TagEdit save_id3(TagLib::File &file)
{
    bool saved = false;
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(&file))
        saved = save_mp3_as_v23(*mpeg);
    else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(&file))
        saved = wav->save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone);
    else
        saved = file.save();
    return saved ? TagEdit::Saved : TagEdit::NotSaved;
}

// Pictures of the opened file, by container: whether there are any, and removing them all.
bool has_pictures(TagLib::File &file)
{
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(&file))
        return !flac->pictureList().isEmpty();
    if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(&file))
        return mp4->hasMP4Tag() && mp4->tag()->contains("covr");
    const TagLib::ID3v2::Tag *tag = id3_tag(file, false);
    return tag && !tag->frameList("APIC").isEmpty();
}

TagEdit remove_pictures(TagLib::File &file)
{
    if (!has_pictures(file))
        return TagEdit::Unchanged;
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(&file)) {
        flac->removePictures();
        return flac->save() ? TagEdit::Saved : TagEdit::NotSaved;
    }
    if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(&file)) {
        mp4->tag()->removeItem("covr");
        return mp4->save() ? TagEdit::Saved : TagEdit::NotSaved;
    }
    // has_pictures returned true and the file is neither FLAC nor MP4, so this tag exists and
    // holds APIC frames.
    id3_tag(file, false)->removeFrames("APIC");
    return save_id3(file);
}

// A FLAC metadata block holds at most 16 MiB (its length has 24 bits).
constexpr qint64 FLAC_BLOCK_LIMIT = (1 << 24) - 1;

} // namespace

// `failure` is cleared first, so an empty failure alongside nothing means the file was read and
// has no picture. Any exception while reading becomes the damaged-file message.
std::optional<Artwork> read_artwork(const QString &path, QString *failure)
{
    if (failure)
        failure->clear();
    try {
        const OpenedAudioFile opened = open_audio_file(path);
        if (!opened) {
            if (failure)
                *failure = read_failure(opened, path);
            return std::nullopt;
        }
        TagLib::File *file = opened.get();
        // A FLAC without picture blocks matches none of the later casts and ends at the final
        // nothing.
        if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
            const TagLib::List<TagLib::FLAC::Picture *> pictures = flac->pictureList();
            if (!pictures.isEmpty()) {
                const QString mime = from_taglib(pictures.front()->mimeType());
                return Artwork{from_taglib(pictures.front()->data()),
                               mime.isEmpty() ? u"image/jpeg"_s : mime};
            }
        }
        if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
            if (mp4->hasMP4Tag() && mp4->tag()->contains("covr")) {
                const TagLib::MP4::CoverArtList covers = mp4->tag()->item("covr").toCoverArtList();
                if (!covers.isEmpty()) {
                    const QByteArray data = from_taglib(covers.front().data());
                    // The cover's own format flag is not read: the MIME type comes from the bytes
                    // alone, with no file name to guide it.
                    return Artwork{data, detect_image_mime(data, QString())};
                }
            }
        }
        if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
            return mpeg->hasID3v2Tag() ? first_apic(mpeg->ID3v2Tag()) : std::nullopt;
        if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
            return wav->hasID3v2Tag() ? first_apic(wav->ID3v2Tag()) : std::nullopt;
        if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file))
            return aiff->hasID3v2Tag() ? first_apic(aiff->tag()) : std::nullopt;
    } catch (...) {
        if (failure)
            *failure = damaged_file_message();
    }
    return std::nullopt;
}

// The image is read and its MIME type detected before the audio file is examined. The one
// "unsupported" message goes to edit_safely and is also thrown for containers that have no branch
// here.
void embed_artwork(const QString &audio_path, const QString &image_path)
{
    // A FIFO or a device would block or never end; a missing file reports the system's error.
    if (path_exists(image_path) && !is_regular_file(image_path))
        throw UserError(tr("The image is not a regular file.", "画像が通常のファイルではありません。"));
    const QByteArray image = read_file_bytes(image_path);
    const QString mime = detect_image_mime(image, image_path);
    const WritableAudioFile file = examine_for_writing(audio_path);
    const QString unsupported =
        tr("Embedding artwork in %1 is not supported.", "%1 への画像埋め込みは未対応です。")
            .arg(extension_for_message(file.extension));

    if (holds_id3_by_extension(file.extension)) {
        edit_safely(file, unsupported, [&](TagLib::File &opened) {
            replace_apic(*id3_tag(opened, true), image, mime);
            return save_id3(opened);
        });
        return;
    }
    // The 32 fixed bytes are the picture block's type, MIME length, description length, width,
    // height, depth, colour count and data length, 4 bytes each. Example: a 16,777,200-byte JPEG
    // gives 16,777,200 + 32 + 10 + 5 = 16,777,247, which exceeds 16,777,215 and is refused.
    if (file.container == Container::Flac) {
        // The picture block: type, MIME type, description, sizes and colours, then the image.
        if (32 + mime.toUtf8().size() + COVER_DESCRIPTION.toUtf8().size() + image.size() > FLAC_BLOCK_LIMIT)
            throw TagError(
                tr("The image is too large for a FLAC file, which holds pictures of at most 16 MiB.",
                   "画像が大きすぎます。FLACファイルに埋め込める画像は16 MiBまでです。"));
        // Existing picture blocks are removed before the new one is added, so one picture remains;
        // addPicture gives the file ownership of it.
        edit_safely(file, unsupported, [&](TagLib::File &opened) {
            auto &flac = dynamic_cast<TagLib::FLAC::File &>(opened);
            flac.removePictures();
            auto *picture = new TagLib::FLAC::Picture();
            picture->setType(TagLib::FLAC::Picture::FrontCover);
            picture->setMimeType(to_taglib(mime));
            picture->setDescription(to_taglib(COVER_DESCRIPTION));
            picture->setData(to_taglib_bytes(image));
            flac.addPicture(picture);
            return flac.save() ? TagEdit::Saved : TagEdit::NotSaved;
        });
        return;
    }
    if (file.container == Container::Mp4) {
        edit_safely(file, unsupported, [&](TagLib::File &opened) {
            auto &mp4 = dynamic_cast<TagLib::MP4::File &>(opened);
            // Only image/png gets the PNG flag; every other detected type is flagged as JPEG.
            // Setting "covr" replaces every earlier cover.
            const auto format =
                mime == u"image/png" ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG;
            TagLib::MP4::CoverArtList covers;
            covers.append(TagLib::MP4::CoverArt(format, to_taglib_bytes(image)));
            mp4.tag()->setItem("covr", TagLib::MP4::Item(covers));
            return mp4.save() ? TagEdit::Saved : TagEdit::NotSaved;
        });
        return;
    }
    throw TagError(unsupported);
}

// Support is checked before the file is read. The braces end the read-only open before edit_safely
// runs.
bool remove_artwork(const QString &audio_path)
{
    const WritableAudioFile file = examine_for_writing(audio_path);
    const bool supported = holds_id3_by_extension(file.extension) || file.container == Container::Flac ||
                           file.container == Container::Mp4;
    if (!supported)
        throw TagError(tr("Removing artwork from %1 is not supported.", "%1 の画像削除は未対応です。")
                           .arg(extension_for_message(file.extension)));
    // A file without pictures is not written (nor copied).
    {
        // A file that cannot be read is an error, not a file without pictures.
        const OpenedAudioFile opened = open_audio_file(file.target);
        // A non-empty read_failure means the file could not be read. An open that fails with an
        // empty reason is treated as having no pictures.
        if (const QString failure = read_failure(opened, file.target); !failure.isEmpty())
            throw TagError(failure);
        if (!opened || !has_pictures(*opened.get()))
            return false;
    }
    // remove_pictures checks again on the file edit_safely opens, and reports Unchanged if the
    // pictures are gone.
    return edit_safely(file, tags_not_saved_message(), remove_pictures);
}

} // namespace vellora
