#include "tags/tag_writer.h"

#include "core/errors.h"
#include "core/file_names.h"
#include "core/i18n.h"
#include "core/lrc.h"
#include "tags/container_writers.h"
#include "core/file_ops.h"
#include "tags/platform_files.h"

#include <QDir>
#include <QFileInfo>

#include <taglib/aifffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

QString extension_for_message(const QString &extension)
{
    return extension.isEmpty() ? tr("unknown format", "不明な形式") : extension;
}

// A file TagLib cannot open: a missing or unreadable file reports the system's own error, any
// other is not a format TagLib knows.
[[noreturn]] void throw_unrecognised(const QString &path)
{
    if (!QFileInfo::exists(path))
        ensure_writable(path);
    throw TagError(tr("Tags cannot be read from or written to this file format.",
                      "このファイル形式のタグを読み書きできません。"));
}

void check_saved(bool saved, const QString &path)
{
    if (!saved) {
        // TagLib does not say why; a file that cannot be opened for writing says it with its code.
        ensure_writable(path);
        throw TagError(tr("The tags could not be saved to the file.", "タグをファイルに保存できませんでした。"));
    }
}

void save_id3(TagLib::ID3v2::Tag &tag, const Track &track)
{
    _set_id3_frames(tag, track);
    write_id3_app_tags(tag, track);
}

void save_mp3(const QString &path, const Track &track)
{
    TagLib::MPEG::File file(NativeFileName(path), false);
    if (!file.isValid())
        throw_unrecognised(path);
    TagLib::ID3v2::Tag &tag = *file.ID3v2Tag(true);
    _set_id3_frames(tag, track);
    try {
        write_mapped_custom_fields(tag, TagFamily::Id3, track);
    } catch (...) {
        // The payload written next carries the same values.
    }
    write_id3_app_tags(tag, track);
    // An existing ID3v1 tag is kept in step with the new values; none is added.
    const int tags = TagLib::MPEG::File::ID3v2 | (file.hasID3v1Tag() ? TagLib::MPEG::File::ID3v1 : 0);
    check_saved(file.save(tags, TagLib::File::StripNone, TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate), path);
}

void save_wav(const QString &path, const Track &track)
{
    TagLib::RIFF::WAV::File file(NativeFileName(path), false);
    if (!file.isValid())
        throw_unrecognised(path);
    save_id3(*file.ID3v2Tag(), track);
    check_saved(file.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone), path);
}

void save_aiff(const QString &path, const Track &track)
{
    TagLib::RIFF::AIFF::File file(NativeFileName(path), false);
    if (!file.isValid())
        throw_unrecognised(path);
    save_id3(*file.tag(), track);
    check_saved(file.save(), path);
}

void save_by_content(const QString &path, const QString &extension, const Track &track)
{
    TagLib::FileRef ref(NativeFileName(path), false);
    if (ref.isNull())
        throw_unrecognised(path);
    TagLib::File *file = ref.file();
    const PlainTag plain = plain_tag(file, extension, true);
    if (plain.family == TagFamily::Vorbis) {
        write_vorbis_core(*plain.vorbis, track);
        write_vorbis_custom_fields(*plain.vorbis, track);
        write_vorbis_app_tags(*plain.vorbis, track);
    } else if (plain.family == TagFamily::Mp4) {
        const Mp4Numbers numbers = mp4_numbers(track); // refuses before anything changes
        write_mp4_core(*plain.mp4, track, numbers);
        try {
            write_mapped_custom_fields(*plain.mp4, TagFamily::Mp4, track);
        } catch (...) {
        }
        write_mp4_app_tags(*plain.mp4, track);
    } else {
        throw TagError(tr("Saving tags to %1 is not supported.", "%1 のタグ保存は未対応です。")
                           .arg(extension_for_message(extension)));
    }
    check_saved(file->save(), path);
}

bool same_path_ignoring_case(const QString &a, const QString &b)
{
    return case_fold(QDir::cleanPath(a)) == case_fold(QDir::cleanPath(b));
}

} // namespace

void rename_track_file(Track &track, RenameFunction rename)
{
    // Most saves keep the name: a requested name that is exactly the current one renames nothing.
    const QString unchanged = file_name_of_resolved(track.path);
    if (!unchanged.isEmpty() && last_path_component(track.filename).trimmed() == unchanged)
        return;
    if (!rename)
        rename = rename_file;
    const QFileInfo current(track.path);
    QString requested = last_path_component(track.filename).trimmed();
    if (requested.isEmpty())
        requested = current.fileName();
    if (file_extension(requested).isEmpty())
        requested += file_extension(current.fileName());

    const QString destination = current.dir().filePath(requested);
    if (same_path_ignoring_case(destination, current.absoluteFilePath()))
        return;
    if (path_exists(destination))
        throw UserError(tr("A file with the same name already exists: %1", "同名のファイルが既にあります: %1")
                            .arg(requested));

    const QString current_lrc = lrc_path_for_audio(current.absoluteFilePath());
    const QString destination_lrc = lrc_path_for_audio(destination);
    const bool move_sidecar = QFileInfo(current_lrc).isFile() && current_lrc != destination_lrc;
    if (move_sidecar && path_exists(destination_lrc))
        throw UserError(tr("A synchronized lyrics file with the destination name already exists: %1",
                           "変更先と同名の同期歌詞ファイルが既にあります: %1")
                            .arg(QFileInfo(destination_lrc).fileName()));

    rename(current.absoluteFilePath(), destination);
    if (move_sidecar) {
        try {
            rename(current_lrc, destination_lrc);
        } catch (const FileSystemError &) {
            try {
                rename(destination, current.absoluteFilePath());
            } catch (const FileSystemError &) {
                track.path = resolved_path(destination);
                track.filename = QFileInfo(destination).fileName();
                throw UserError(tr("The audio file was renamed, but its synchronized lyrics could not be renamed "
                                   "and the audio filename could not be restored. Check both files manually.",
                                   "音源ファイル名は変更されましたが、同期歌詞ファイルの名称変更と音源名の復元に失敗し"
                                   "ました。両方のファイルを手動で確認してください。"));
            }
            throw;
        }
    }
    track.path = resolved_path(destination);
    track.filename = QFileInfo(destination).fileName();
}

QString save_track_tags(Track &track)
{
    if (track.is_cue_track())
        return track.path;

    const QString extension = file_extension(QFileInfo(track.path).fileName()).toLower();
    // A missing file reports the system's own error when TagLib cannot open it; a file that cannot
    // be written is caught when TagLib's save fails (check_saved asks the system why).
    if (extension == u".mp3")
        save_mp3(track.path, track);
    else if (extension == u".wav")
        save_wav(track.path, track);
    else if (extension == u".aif" || extension == u".aiff")
        save_aiff(track.path, track);
    else
        save_by_content(track.path, extension, track);

    rename_track_file(track);
    return track.path;
}

} // namespace vellora
