/*
 * Connects the window's playlist actions to M3U files. Import asks for a file, remembers its
 * folder, reads it, stores its paths as a new playlist under a name no other playlist has, opens
 * it and reports what was skipped. Export writes the model's tracks to the chosen file and warns
 * about tracks the format cannot list. Every step works through the owning MainWindow, which is
 * also this object's parent.
 */
#include "ui/table/playlist_files.h"

#include "core/errors.h"
#include "core/file_names.h"
#include "core/i18n.h"
#include "core/m3u.h"
#include "core/playlist_model.h"
#include "ui/dialogs.h"
#include "ui/report_lines.h"
#include "ui/table/m3u_import_report.h"
#include "ui/window/main_window.h"
#include "ui/window/recent_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vellora {

using namespace Qt::StringLiterals;

PlaylistFiles::PlaylistFiles(MainWindow &window) : QObject(&window), window_(window)
{
}

void PlaylistFiles::import_m3u()
{
    RecentFolders folders(window_.settings());
    const QString path = window_.dialogs().ask_open_file(
        &window_, vellora::tr("Import Playlist", "プレイリストを読み込む"),
        vellora::tr("M3U playlists (*.m3u *.m3u8)", "M3Uプレイリスト (*.m3u *.m3u8)"),
        folders.folder(FileKind::Playlist));
    if (path.isEmpty())
        return;
    // The folder is remembered even when reading the file fails afterwards.
    folders.remember(FileKind::Playlist, path);
    import_m3u_file(path);
}

QString PlaylistFiles::import_m3u_file(const QString &path)
{
    M3uImport import;
    try {
        import = read_m3u(path);
    } catch (const std::exception &error) {
        window_.dialogs().warn(&window_, vellora::tr("Import Playlist", "プレイリストを読み込む"),
                               error_message(error));
        // A file that cannot be read leaves the store and the active playlist as they were.
        return {};
    }
    const QString name = unique_playlist_name(file_stem(QFileInfo(path).fileName()), window_.store().names());
    // The shown playlist is saved before the store gains the new entry and the new playlist is
    // opened.
    window_.save_active_playlist();
    Json entries = Json::array();
    // Each path is stored as a UTF-8 string in a JSON array, in the order the import holds them.
    for (const QString &file : std::as_const(import.paths))
        entries.push_back(file.toStdString());
    window_.store().playlists.set(name, entries);
    window_.save_store_and_open(name);
    // Say what was kept and what was left out, and why: a line that names nothing usable is not
    // silently lost.
    const QString summary = m3u_import_summary(window_.playlist_display_name(name), import);
    window_.show_status(summary, 10000);
    // The status bar always gets the summary; a dialog listing the skipped lines appears only when
    // something was skipped.
    if (!import.skipped.empty())
        window_.dialogs().inform(&window_, vellora::tr("Import Playlist", "プレイリストを読み込む"),
                                 summary + u"\n\n"_s + first_report_lines(m3u_skipped_lines(import)));
    return name;
}

void PlaylistFiles::export_m3u()
{
    RecentFolders folders(window_.settings());
    const auto [chosen, filter] = window_.dialogs().ask_save_file(
        &window_, vellora::tr("Export Playlist", "プレイリストを保存"),
        folders.proposal(FileKind::Playlist, window_.active_playlist() + u".m3u8"_s),
        vellora::tr("M3U8 playlists (*.m3u8);;M3U playlists (*.m3u)",
                    "M3U8プレイリスト (*.m3u8);;M3Uプレイリスト (*.m3u)"));
    if (chosen.isEmpty())
        return;
    folders.remember(FileKind::Playlist, chosen);
    export_m3u_file(chosen, filter);
}

bool PlaylistFiles::export_m3u_file(const QString &chosen, const QString &selected_filter)
{
    // The file written to comes from the chosen name together with the filter picked in the
    // dialog, not from the chosen name alone.
    const QString path = m3u_export_file_name(chosen, selected_filter);
    std::vector<const Track *> tracks;
    for (const TrackPtr &track : window_.model().tracks())
        tracks.push_back(track.get());
    QStringList unlisted;
    const QByteArray bytes = encode_m3u(m3u_content(tracks, &unlisted), path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        window_.dialogs().critical(&window_, vellora::tr("Save Error", "保存エラー"), file.errorString());
        return false;
    }
    window_.show_status(vellora::tr("Saved: %1", "保存しました: %1").arg(QDir::toNativeSeparators(path)),
                        5000);
    // Tracks that m3u_content could not list are reported after the file is saved; the export
    // still counts as a success.
    if (!unlisted.isEmpty()) {
        QStringList lines;
        for (const QString &unlisted_path : std::as_const(unlisted))
            lines << m3u_unlisted_line(unlisted_path);
        window_.dialogs().warn(&window_,
                               vellora::tr("Some Tracks Were Not Exported", "一部の曲を書き出せませんでした"),
                               first_report_lines(lines));
    }
    return true;
}

} // namespace vellora
