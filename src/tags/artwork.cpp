#include "tags/artwork.h"

#include "core/errors.h"
#include "core/file_names.h"
#include "core/i18n.h"
#include "core/image_types.h"
#include "core/file_ops.h"
#include "tags/platform_files.h"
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

const QString COVER_DESCRIPTION = u"Cover"_s;

QString lower_extension(const QString &path)
{
    return file_extension(QFileInfo(path).fileName()).toLower();
}

QString extension_for_message(const QString &extension)
{
    return extension.isEmpty() ? tr("unknown format", "不明な形式") : extension;
}

void check_saved(bool saved, const QString &path)
{
    if (!saved) {
        ensure_writable(path);
        throw TagError(tr("The tags could not be saved to the file.", "タグをファイルに保存できませんでした。"));
    }
}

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

bool remove_apic(TagLib::ID3v2::Tag *tag)
{
    if (!tag || tag->frameList("APIC").isEmpty())
        return false;
    tag->removeFrames("APIC");
    return true;
}

// Runs `edit` on the ID3v2 tag of an MP3, WAVE or AIFF file and saves when it returns true.
// Returns false for other extensions; `create` adds an empty tag when the file has none.
template <typename Edit>
std::optional<bool> with_id3_file(const QString &path, const QString &extension, bool create, Edit edit)
{
    if (extension == u".mp3") {
        TagLib::MPEG::File file(NativeFileName(path), false);
        TagLib::ID3v2::Tag *tag = file.isValid() ? file.ID3v2Tag(create) : nullptr;
        if (!tag || !edit(tag))
            return false;
        const int tags = TagLib::MPEG::File::ID3v2 | (file.hasID3v1Tag() ? TagLib::MPEG::File::ID3v1 : 0);
        check_saved(file.save(tags, TagLib::File::StripNone, TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate), path);
        return true;
    }
    if (extension == u".wav") {
        TagLib::RIFF::WAV::File file(NativeFileName(path), false);
        TagLib::ID3v2::Tag *tag = file.isValid() && (create || file.hasID3v2Tag()) ? file.ID3v2Tag() : nullptr;
        if (!tag || !edit(tag))
            return false;
        check_saved(file.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone), path);
        return true;
    }
    if (extension == u".aif" || extension == u".aiff") {
        TagLib::RIFF::AIFF::File file(NativeFileName(path), false);
        TagLib::ID3v2::Tag *tag = file.isValid() && (create || file.hasID3v2Tag()) ? file.tag() : nullptr;
        if (!tag || !edit(tag))
            return false;
        check_saved(file.save(), path);
        return true;
    }
    return std::nullopt;
}

} // namespace

std::optional<Artwork> read_artwork(const QString &path)
{
    try {
        TagLib::FileRef ref(NativeFileName(path), false);
        if (ref.isNull())
            return std::nullopt;
        TagLib::File *file = ref.file();
        if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
            const TagLib::List<TagLib::FLAC::Picture *> pictures = flac->pictureList();
            if (!pictures.isEmpty()) {
                const QString mime = from_taglib(pictures.front()->mimeType());
                return Artwork{from_taglib(pictures.front()->data()), mime.isEmpty() ? u"image/jpeg"_s : mime};
            }
        }
        if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
            if (mp4->hasMP4Tag() && mp4->tag()->contains("covr")) {
                const TagLib::MP4::CoverArtList covers = mp4->tag()->item("covr").toCoverArtList();
                if (!covers.isEmpty()) {
                    const QByteArray data = from_taglib(covers.front().data());
                    return Artwork{data, _detect_image_mime(data, QString())};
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
    }
    return std::nullopt;
}

void embed_artwork(const QString &audio_path, const QString &image_path)
{
    QFile image_file(image_path);
    if (!image_file.open(QIODevice::ReadOnly))
        throw UserError(image_file.errorString());
    const QByteArray image = image_file.readAll();
    const QString mime = _detect_image_mime(image, image_path);
    const QString extension = lower_extension(audio_path);
    const QString unsupported = tr("Embedding artwork in %1 is not supported.", "%1 への画像埋め込みは未対応です。")
                                    .arg(extension_for_message(extension));

    ensure_writable(audio_path);
    const auto id3 = with_id3_file(audio_path, extension, true, [&](TagLib::ID3v2::Tag *tag) {
        replace_apic(*tag, image, mime);
        return true;
    });
    if (id3) {
        if (!*id3)
            throw TagError(unsupported);
        return;
    }

    TagLib::FileRef ref(NativeFileName(audio_path), false);
    TagLib::File *file = ref.isNull() ? nullptr : ref.file();
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        flac->removePictures();
        auto *picture = new TagLib::FLAC::Picture();
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        picture->setMimeType(to_taglib(mime));
        picture->setDescription(to_taglib(COVER_DESCRIPTION));
        picture->setData(to_taglib_bytes(image));
        flac->addPicture(picture);
        check_saved(flac->save(), audio_path);
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        const auto format = mime == u"image/png" ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG;
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(format, to_taglib_bytes(image)));
        mp4->tag()->setItem("covr", TagLib::MP4::Item(covers));
        check_saved(mp4->save(), audio_path);
    } else {
        throw TagError(unsupported);
    }
}

bool remove_artwork(const QString &audio_path)
{
    const QString extension = lower_extension(audio_path);
    if (const auto id3 = with_id3_file(audio_path, extension, false, remove_apic))
        return *id3;

    TagLib::FileRef ref(NativeFileName(audio_path), false);
    TagLib::File *file = ref.isNull() ? nullptr : ref.file();
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        if (flac->pictureList().isEmpty())
            return false;
        flac->removePictures();
        check_saved(flac->save(), audio_path);
        return true;
    }
    if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        if (!mp4->hasMP4Tag() || !mp4->tag()->contains("covr"))
            return false;
        mp4->tag()->removeItem("covr");
        check_saved(mp4->save(), audio_path);
        return true;
    }
    throw TagError(tr("Removing artwork from %1 is not supported.", "%1 の画像削除は未対応です。")
                       .arg(extension_for_message(extension)));
}

} // namespace vellora
