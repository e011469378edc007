/*
 * Writes a track record's fields into its audio file, then renames the file to the record's name.
 * save_track_tags first refuses, from the examined file alone, any extension and container pair it
 * cannot write. Only then does edit_safely open the file, and the callback routes it to the MP3,
 * RIFF or content-based writer; each fills the core, custom, program and ReplayGain fields before
 * saving. rename_track_file then moves the audio file and its LRC sidecar, and sets the record's
 * path and filename to match what is on disk.
 */
#include "tags/tag_writer.h"

#include "core/errors.h"
#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/i18n.h"
#include "core/lrc.h"
#include "tags/container_writers.h"
#include "tags/replaygain_tags.h"
#include "tags/safe_save.h"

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

QString unrecognised_message()
{
    return tr("Tags cannot be read from or written to this file format.",
              "このファイル形式のタグを読み書きできません。");
}

TagEdit saved(bool result)
{
    return result ? TagEdit::Saved : TagEdit::NotSaved;
}

// ID3v2Tag(true) creates the tag when the file has none, so the dereference has a tag to fill; the
// result is saved through save_mp3_as_v23.
TagEdit save_mp3(TagLib::MPEG::File &file, const Track &track)
{
    TagLib::ID3v2::Tag &tag = *file.ID3v2Tag(true);
    set_id3_frames(tag, track);
    write_mapped_custom_fields(tag, TagFamily::Id3, track);
    write_id3_app_tags(tag, track);
    write_replaygain_fields(tag, replaygain_tags_of(track));
    return saved(save_mp3_as_v23(file));
}

TagEdit save_riff(TagLib::File &file, const Track &track)
{
    // WAVE is told apart by its dynamic type; any other file reaching here is taken as AIFF by a
    // reference cast.
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(&file)) {
        set_id3_frames(*wav->ID3v2Tag(), track);
        write_id3_app_tags(*wav->ID3v2Tag(), track);
        write_replaygain_fields(*wav->ID3v2Tag(), replaygain_tags_of(track));
        // Saves only the ID3v2 chunk; StripNone keeps whatever other tags the file already has.
        return saved(wav->save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone));
    }
    auto &aiff = dynamic_cast<TagLib::RIFF::AIFF::File &>(file);
    set_id3_frames(*aiff.tag(), track);
    write_id3_app_tags(*aiff.tag(), track);
    write_replaygain_fields(*aiff.tag(), replaygain_tags_of(track));
    return saved(aiff.save());
}

TagEdit save_by_content(TagLib::File &file, const QString &extension, const Track &track)
{
    // With create set, a FLAC, Ogg or MP4 file without a tag still gets one to write into; a
    // family with no writer here refuses the save.
    const PlainTag plain = plain_tag(&file, extension, true);
    if (plain.family == TagFamily::Vorbis) {
        write_vorbis_core(*plain.vorbis, track);
        write_vorbis_custom_fields(*plain.vorbis, track);
        write_vorbis_app_tags(*plain.vorbis, track);
        write_replaygain_fields(*plain.vorbis, replaygain_tags_of(track));
    } else if (plain.family == TagFamily::Mp4) {
        write_mp4_core(*plain.mp4, track, mp4_numbers(track));
        write_mapped_custom_fields(*plain.mp4, TagFamily::Mp4, track);
        write_mp4_app_tags(*plain.mp4, track);
        write_replaygain_fields(*plain.mp4, replaygain_tags_of(track));
    } else {
        throw TagError(tr("Saving tags to %1 is not supported.", "%1 のタグ保存は未対応です。")
                           .arg(extension_for_message(extension)));
    }
    return saved(file.save());
}

// cleanPath first removes '.' segments and doubled separators, and case folding then makes
// 'Song.mp3' and 'song.mp3' equal, so a change of letter case alone does not rename the file.
bool same_path_ignoring_case(const QString &a, const QString &b)
{
    return case_fold(QDir::cleanPath(a)) == case_fold(QDir::cleanPath(b));
}

} // namespace

// Only the last component of `filename` is used, trimmed, so the destination stays in the file's
// folder. An empty name keeps the current one, and a name without an extension takes the current
// one's: 'New title' for 'a.flac' becomes 'New title.flac'. Both name conflicts are checked before
// anything moves.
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
    // The sidecar moves only when it exists and its name actually changes with the audio name.
    const bool move_sidecar = QFileInfo(current_lrc).isFile() && current_lrc != destination_lrc;
    if (move_sidecar && path_exists(destination_lrc))
        throw UserError(tr("A synchronized lyrics file with the destination name already exists: %1",
                           "変更先と同名の同期歌詞ファイルが既にあります: %1")
                            .arg(QFileInfo(destination_lrc).fileName()));

    // The audio file moves first; if its sidecar then cannot follow, the audio is renamed back so
    // the record keeps its old path.
    rename(current.absoluteFilePath(), destination);
    if (move_sidecar) {
        try {
            rename(current_lrc, destination_lrc);
        } catch (const FileSystemError &) {
            try {
                rename(destination, current.absoluteFilePath());
            } catch (const FileSystemError &) {
                // Restoring failed too, so the record is pointed at where the audio file now is
                // before the error is reported.
                track.path = resolved_path(destination);
                track.filename = QFileInfo(destination).fileName();
                throw UserError(
                    tr("The audio file was renamed, but its synchronized lyrics could not be renamed "
                       "and the audio filename could not be restored. Check both files manually.",
                       "音源ファイル名は変更されましたが、同期歌詞ファイルの名称変更と音源名の復元に失敗し"
                       "ました。両方のファイルを手動で確認してください。"));
            }
            // With the audio restored, the sidecar's own error is passed on unchanged.
            throw;
        }
    }
    // The record changes only after every rename succeeded.
    track.path = resolved_path(destination);
    track.filename = QFileInfo(destination).fileName();
}

QString save_track_tags(Track &track)
{
    // A CUE track has no file of its own to write; its path is returned untouched.
    if (track.is_cue_track())
        return track.path;

    // Everything that can refuse the save does so before a copy is made: the file's state, a
    // content its extension does not name, a container without tag writing, numbers MP4 cannot hold.
    const WritableAudioFile file = examine_for_writing(track.path);
    const QString &extension = file.extension;
    const bool by_extension =
        extension == u".mp3" || extension == u".wav" || extension == u".aif" || extension == u".aiff";
    if (!by_extension) {
        switch (file.container) {
        case Container::Unknown:
        case Container::Adts:
        case Container::OggOther:
            throw TagError(unrecognised_message());
        case Container::Flac:
        case Container::OggVorbis:
        case Container::OggOpus:
        case Container::OggFlac:
        case Container::OggSpeex:
            // A FLAC container is accepted under any extension, the Ogg ones only under .ogg,
            // .opus or .oga.
            if (file.container != Container::Flac && extension != u".ogg" && extension != u".opus" &&
                extension != u".oga")
                throw TagError(tr("Saving tags to %1 is not supported.", "%1 のタグ保存は未対応です。")
                                   .arg(extension_for_message(extension)));
            break;
        case Container::Mp4:
            // The result is discarded here; the same call runs again in save_by_content when the
            // file is written.
            mp4_numbers(track);
            break;
        default:
            throw TagError(tr("Saving tags to %1 is not supported.", "%1 のタグ保存は未対応です。")
                               .arg(extension_for_message(extension)));
        }
    } else if (file.container == Container::Unknown && extension != u".mp3") {
        throw TagError(unrecognised_message()); // an empty or foreign file named .wav or .aiff
    }

    edit_safely(file, unrecognised_message(), [&](TagLib::File &opened) {
        // MPEG content is tested first, so it is written as MP3 whatever its extension; other
        // by-extension names go to the RIFF writer and the rest to the content-based one.
        if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(&opened))
            return save_mp3(*mpeg, track);
        if (by_extension)
            return save_riff(opened, track);
        return save_by_content(opened, extension, track);
    });

    // The rename follows the tag save, so a refused rename leaves the new tags written under the
    // old name.
    rename_track_file(track);
    return track.path;
}

} // namespace vellora
