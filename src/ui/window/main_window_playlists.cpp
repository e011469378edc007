// Playlists in the window: the list, loading and saving the active playlist, adding music,
// removing and clearing rows, creating, renaming, deleting and copying.
#include "core/errors.h"
#include "core/file_names.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "tags/cue_sheet.h"
#include "tags/playlist_entries.h"
#include "ui/dialogs.h"
#include "ui/playback/playback_controller.h"
#include "ui/report_lines.h"
#include "ui/table/playlist_list_widget.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/table/track_check.h"
#include "ui/tagging/edit_mode.h"
#include "ui/window/main_window.h"
#include "ui/window/recent_folders.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// The identity of a stored entry: a CUE object's track identity, a path's resolved form.
std::optional<QString> entry_identity(const Json &entry)
{
    // A string entry is a plain path. Folding the case of its resolved form lets two spellings of
    // one file count as the same entry.
    if (entry.is_string())
        return case_fold(resolved_path(to_qstring(entry.get<std::string>())));
    // Any other entry is read as a track dictionary. One that Track::from_dict rejects by throwing
    // gets no identity, and callers leave it out of their duplicate sets instead of stopping.
    try {
        return Track::from_dict(entry).playlist_identity();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// A window-modal progress dialog that appears only when the work takes longer than 350 ms.
std::unique_ptr<QProgressDialog> progress_dialog(QWidget *parent, const QString &label, int maximum)
{
    // The range runs from 0 to maximum: callers pass the entry count and set the value to the
    // maximum when they finish.
    auto dialog =
        std::make_unique<QProgressDialog>(label, vellora::tr("Cancel", "キャンセル"), 0, maximum, parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(350);
    dialog->setValue(0);
    return dialog;
}

} // namespace

// playlist_loading_ stays true while the list is rebuilt, so the current-item changes made here
// return early in _playlist_selected instead of loading a playlist.
void MainWindow::_populate_playlist_list()
{
    playlist_loading_ = true;
    playlist_list_->clear();
    for (const auto &[name, entries] : store_->playlists) {
        auto *item = new QListWidgetItem(playlist_display_name(name), playlist_list_);
        // The stored name is kept under UserRole because the shown text is a display name;
        // _playlist_selected reads the name back from here.
        item->setData(Qt::UserRole, name);
        // Only the active playlist's item becomes current; if the active name is not in the store,
        // no item is selected.
        if (name == active_playlist_)
            playlist_list_->setCurrentItem(item);
    }
    playlist_loading_ = false;
    _refresh_playlist_buttons();
}

void MainWindow::_refresh_playlist_buttons()
{
    // The queue and any name not in the store cannot be renamed or deleted. Clearing needs rows
    // and no edit mode, the same conditions clear_current_playlist checks.
    const bool editable = active_playlist_ != PLAYBACK_QUEUE && store_->playlists.contains(active_playlist_);
    rename_playlist_button_->setEnabled(editable);
    delete_playlist_button_->setEnabled(editable);
    clear_tracks_button_->setEnabled(!edit_mode() && model_->rowCount() > 0);
}

PlaylistRecords MainWindow::_read_tracks(const std::vector<Json> &entries, const QString &title)
{
    // With no entries, no dialog is made and empty records come back.
    if (entries.empty())
        return {};
    const auto progress = progress_dialog(this, title, int(entries.size()));
    PlaylistRecords records =
        read_playlist_entries(entries, &track_check_->cache(), [&](qsizetype done, qsizetype count) {
            // The label names the entry about to be read. done is clamped to count - 1 so the last
            // call, where done equals count, stays in range: with 10 entries, done 10 reads index
            // 9.
            const QString next = stored_entry_path(entries[std::size_t(std::min(done, count - 1))]);
            return _show_read_progress(*progress, done, title + u'\n' + last_path_component(next));
        });
    // With Qt's default auto-reset and auto-close, reaching the maximum hides the dialog.
    progress->setValue(int(entries.size()));
    return records;
}

// Cancel is checked both before and after events are processed, because a click on Cancel is only
// delivered during processEvents. The result is false once the user has cancelled.
bool MainWindow::_show_read_progress(QProgressDialog &progress, qsizetype done, const QString &label)
{
    if (progress.wasCanceled())
        return false;
    progress.setValue(int(done));
    progress.setLabelText(label);
    // Until the dialog shows, input waits: the window is not to start other work in the middle.
    QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                         : QEventLoop::ExcludeUserInputEvents);
    return !progress.wasCanceled();
}

// Stored entries are copied out first, so a name absent from the store loads as an empty table.
// The background check of the old table is stopped here and started again at the end for the new
// rows.
void MainWindow::load_playlist(const QString &name)
{
    // Entries whose file is gone are kept, shown as missing.
    std::vector<Json> entries;
    if (const Json *stored = store_->playlists.find(name))
        entries.assign(stored->begin(), stored->end());
    const QString display = playlist_display_name(name);
    track_check_->stop();
    PlaylistRecords loaded =
        _read_tracks(entries, vellora::tr("Loading \"%1\"", "「%1」を読み込み中").arg(display));
    // A cancelled load shows the tracks read so far; the entries it did not reach stay in the
    // stored playlist, after the table's own.
    unread_entries_ = Json::array();
    // loaded.handled counts the entries the read consumed, and everything from that index on moves
    // into unread_entries_. For example, 1,000 entries cancelled after 400 leave 600 unread.
    // save_active_playlist writes these after the 400 table rows, and add_paths counts them as
    // already known.
    for (std::size_t i = std::size_t(loaded.handled); i < entries.size(); ++i)
        unread_entries_.push_back(std::move(entries[i]));
    // Freeing 100,000 stored entries takes a while: not on the GUI thread, which is about to show them.
    QThreadPool::globalInstance()->start(
        [doomed = std::make_shared<std::vector<Json>>(std::move(entries))]() mutable { doomed.reset(); });
    // The flag is raised around filling the model, so _schedule_playlist_save starts no save for
    // the load itself.
    playlist_loading_ = true;
    model_->set_tracks(std::move(loaded.tracks));
    // Entries whose file is not there (a drive not mounted yet) stay, shown as missing.
    model_->set_missing(loaded.missing, true);
    playlist_loading_ = false;
    // The name and the loaded flag are set only after the table is filled; from then on
    // save_active_playlist may write the table under this name.
    active_playlist_ = name;
    active_playlist_loaded_ = true;
    _update_window_title();
    _refresh_playlist_buttons();
    QString status = vellora::tracks(model_->rowCount());
    if (!loaded.missing.empty())
        status += vellora::tr(" (%1 not found)", "（%1 件が見つかりません）").arg(loaded.missing.size());
    // The status stays 6 s instead of 3 when some entries were not found.
    show_status(status, loaded.missing.empty() ? 3000 : 6000);
    // What the cache gave is looked at now, file by file, behind the filled table; what was read
    // from the files goes into the cache.
    track_check_->start(std::move(loaded.checks), false, std::move(loaded.read));
}

// A failed save is only reported in the status bar; the in-memory store keeps the change.
void MainWindow::_save_store()
{
    try {
        store_->save();
    } catch (const std::exception &error) {
        show_status(vellora::tr("Could not save the playlist: %1", "プレイリストを保存できません: %1")
                        .arg(error_message(error)));
    }
}

// active_playlist_ is set before the list is rebuilt, so the new name's item becomes current
// without triggering a load. load_playlist then loads it explicitly. The table is not saved here;
// callers that keep the old playlist save it first.
void MainWindow::save_store_and_open(const QString &name)
{
    _save_store();
    active_playlist_ = name;
    _populate_playlist_list();
    load_playlist(name);
}

void MainWindow::save_active_playlist()
{
    playlist_save_timer_->stop(); // a save already due would write the same
    if (!active_playlist_loaded_)
        return; // the table does not hold the active playlist yet: writing it would empty it
    Json entries = Json::array();
    // Table rows come first and unread entries after them, keeping the stored order after a
    // cancelled load.
    for (const TrackPtr &track : model_->tracks())
        entries.push_back(track->to_playlist_entry());
    for (const Json &entry : unread_entries_)
        entries.push_back(entry);
    store_->playlists.set(active_playlist_, std::move(entries));
    _save_store();
}

// In edit mode, missing-file checkpoints are taken before playback and the buttons see the change,
// and a save is scheduled last.
void MainWindow::_model_changed()
{
    if (edit_mode())
        editing_->take_missing_checkpoints();
    playback_->tracks_changed();
    _refresh_playlist_buttons();
    _schedule_playlist_save();
}

void MainWindow::_schedule_playlist_save()
{
    // One timer for all changes: a save that is due already takes every change made before it
    // fires, so a burst of changes is written once, at most 250 ms after each of them.
    if (!playlist_loading_ && !playlist_save_timer_->isActive())
        playlist_save_timer_->start();
}

void MainWindow::_playlist_selected()
{
    QListWidgetItem *item = playlist_list_->currentItem();
    // Nothing happens while the list is being rebuilt or when no item is current.
    if (playlist_loading_ || !item)
        return;
    // An item with no name under UserRole falls back to its text.
    const QString name =
        item->data(Qt::UserRole).toString().isEmpty() ? item->text() : item->data(Qt::UserRole).toString();
    // Choosing the active playlist again does not reload the table.
    if (name == active_playlist_)
        return;
    // The table still holds the old playlist here, so it is saved before load_playlist replaces
    // it. The current track belongs to the old table, so playback is stopped and forgotten.
    save_active_playlist();
    playback_->stop_playback();
    playback_->forget_current_track();
    load_playlist(name);
}

void MainWindow::add_files_dialog()
{
    // The filter lists CUE and every supported extension, sorted and joined with spaces, as Qt's
    // name-filter syntax expects inside the parentheses.
    QStringList patterns = {u"*.cue"_s};
    for (const QString &extension : SUPPORTED_EXTENSIONS)
        patterns << u"*"_s + extension;
    patterns.sort();
    const QString joined = patterns.join(u' ');
    RecentFolders folders(*settings_);
    const QStringList files =
        dialogs().ask_open_files(this, vellora::tr("Add Music Files", "音楽ファイルを追加"),
                                 vellora::tr("Audio and CUE files (%1);;All files (*.*)",
                                             "音声・CUEファイル (%1);;すべてのファイル (*.*)")
                                     .arg(joined),
                                 folders.folder(FileKind::Audio));
    if (files.isEmpty())
        return;
    folders.remember(FileKind::Audio, files.first());
    add_paths(files);
}

void MainWindow::add_folder_dialog()
{
    RecentFolders folders(*settings_);
    const QString folder = dialogs().ask_directory(
        this, vellora::tr("Add Music Folder", "音楽フォルダーを追加"), folders.folder(FileKind::Audio));
    if (folder.isEmpty())
        return;
    // The next dialog opens where this folder lies, so that its siblings are one click away.
    folders.remember(FileKind::Audio, QFileInfo(QDir::cleanPath(folder)).absolutePath());
    add_paths({folder});
}

// Identities from the table and from the unread entries are passed as known, so the expansion can
// tell which tracks are new.
void MainWindow::add_paths(const QStringList &paths)
{
    QSet<QString> known;
    for (const TrackPtr &track : model_->tracks())
        known.insert(track->playlist_identity());
    for (const Json &entry : unread_entries_) {
        if (const auto identity = entry_identity(entry))
            known.insert(*identity);
    }
    const QString title = vellora::tr("Loading music", "音楽を読み込み中");
    std::unique_ptr<QProgressDialog> progress;
    const MusicExpansion expansion = expand_music_paths(
        paths, known,
        [&](qsizetype done, qsizetype count, const QString &path) {
            // The dialog is made lazily on the first callback. A maximum of 0 makes Qt show a busy
            // bar, and the maximum is raised once a count is known.
            if (!progress)
                progress = progress_dialog(this, title, int(count)); // a count of 0: the folders are walked
            else if (progress->maximum() != int(count))
                progress->setMaximum(int(count));
            return _show_read_progress(*progress, done,
                                       path.isEmpty() ? title : title + u'\n' + QFileInfo(path).fileName());
        },
        &track_check_->cache());
    // The expansion was given the track cache, and a save of that cache is scheduled afterwards.
    track_check_->schedule_save();
    if (progress)
        progress->setValue(progress->maximum());
    // Unreadable files are reported first, even when nothing ends up added.
    if (!expansion.unreadable.isEmpty())
        dialogs().warn(this,
                       vellora::tr("Some Files Could Not Be Read", "一部のファイルを読み込めませんでした"),
                       first_report_lines(expansion.unreadable));

    // When nothing new was found, CUE errors get a warning; without them, a short status line is
    // shown.
    if (expansion.tracks.empty()) {
        if (!expansion.sheet_errors.isEmpty())
            dialogs().warn(this, vellora::tr("CUE Import Error", "CUE読み込みエラー"),
                           first_report_lines(expansion.sheet_errors));
        else
            show_status(vellora::tr("No new supported audio or CUE tracks were found.",
                                    "追加できる新しい音声・CUEトラックがありません。"),
                        4000);
        return;
    }
    std::vector<TrackPtr> tracks;
    // Each Track is copied into a shared pointer for the model.
    for (const Track &track : expansion.tracks)
        tracks.push_back(std::make_shared<Track>(track));
    model_->append_tracks(tracks);
    if (!expansion.sheet_errors.isEmpty())
        dialogs().warn(this,
                       vellora::tr("Some CUE Sheets Could Not Be Read", "一部のCUEを読み込めませんでした"),
                       first_report_lines(expansion.sheet_errors));
    show_status(vellora::tr("Added %1.", "%1を追加しました。").arg(vellora::tracks(qint64(tracks.size()))),
                4000);
}

void MainWindow::remove_rows(const QList<int> &rows)
{
    // Playback stops only when the playing row is among those removed; other removals leave it
    // running.
    if (rows.contains(playback_->current_row())) {
        playback_->stop_playback();
        playback_->forget_current_track();
    }
    model_->remove_rows(rows);
}

void MainWindow::clear_current_playlist()
{
    // Clearing is refused in edit mode, the same rule that disables the clear button.
    if (edit_mode()) {
        show_status(vellora::tr("Finish Edit Mode before clearing the playlist.",
                                "プレイリストを全消去する前に編集モードを終了してください。"),
                    5000);
        return;
    }
    if (model_->rowCount() == 0)
        return;
    playback_->stop_playback();
    playback_->forget_current_track();
    const int count = model_->clear_tracks();
    table_->clearSelection();
    show_status(
        vellora::tr("Cleared %1 tracks. Press Ctrl+Z to undo.", "%1 曲を消去しました。Ctrl+Zで元に戻せます。")
            .arg(count),
        6000);
}

void MainWindow::create_playlist()
{
    const std::optional<QString> answer = dialogs().ask_text(
        this, vellora::tr("New Playlist", "新しいプレイリスト"), vellora::tr("Name:", "名前:"), QString());
    // Cancelling, or a name that is only whitespace, changes nothing.
    const QString name = answer ? answer->trimmed() : QString();
    if (name.isEmpty())
        return;
    // This check compares names exactly, while rename_playlist compares case-folded names.
    if (store_->playlists.contains(name)) {
        dialogs().inform(
            this, vellora::tr("Playlist", "プレイリスト"),
            vellora::tr("A playlist with that name already exists.", "同じ名前が既にあります。"));
        return;
    }
    // The active table is saved before the new empty playlist becomes active and is opened.
    save_active_playlist();
    store_->playlists.set(name, Json::array());
    save_store_and_open(name);
}

void MainWindow::rename_playlist()
{
    const QString title = vellora::tr("Playlist", "プレイリスト");
    if (active_playlist_ == PLAYBACK_QUEUE) {
        dialogs().inform(
            this, title,
            vellora::tr("Playback Queue cannot be renamed.", "「再生キュー」の名称は変更できません。"));
        return;
    }
    const std::optional<QString> answer =
        dialogs().ask_text(this, vellora::tr("Rename Playlist", "プレイリスト名を変更"),
                           vellora::tr("New name:", "新しい名前:"), active_playlist_);
    const QString name = answer ? answer->trimmed() : QString();
    if (name.isEmpty() || name == active_playlist_)
        return;
    // Both the queue key and the English name "Playback Queue" are reserved, compared without
    // case. The playlist's own name is skipped, so renaming "mix" to "Mix" passes.
    bool taken =
        case_fold(name) == case_fold(PLAYBACK_QUEUE) || case_fold(name) == case_fold(u"Playback Queue"_s);
    for (const QString &existing : store_->names())
        taken = taken || (existing != active_playlist_ && case_fold(existing) == case_fold(name));
    if (taken) {
        dialogs().inform(this, title,
                         vellora::tr("A playlist with that name already exists.",
                                     "同じ名前のプレイリストが既にあります。"));
        return;
    }
    save_active_playlist();
    // A copy of every playlist is kept. If the save fails, the store returns to its state before
    // the rename and the active name stays unchanged.
    const OrderedMap<Json> previous = store_->playlists;
    store_->rename(active_playlist_, name);
    try {
        store_->save();
    } catch (const std::exception &error) {
        store_->playlists = previous;
        dialogs().warn(
            this, vellora::tr("Rename Playlist", "プレイリスト名を変更"),
            vellora::tr("Could not rename the playlist: %1", "プレイリスト名を変更できませんでした: %1")
                .arg(error_message(error)));
        return;
    }
    active_playlist_ = name;
    // The setting is updated so it keeps naming this playlist under its new name.
    settings_->setValue(QString::fromLatin1(key::ACTIVE_PLAYLIST), name);
    // Only the list and the title are refreshed; the table's contents have not changed, so nothing
    // is reloaded.
    _populate_playlist_list();
    _update_window_title();
    show_status(
        vellora::tr("Renamed playlist to \"%1\".", "プレイリスト名を「%1」へ変更しました。").arg(name), 5000);
}

void MainWindow::remove_playlist()
{
    const QString title = vellora::tr("Playlist", "プレイリスト");
    if (active_playlist_ == PLAYBACK_QUEUE) {
        dialogs().inform(
            this, title,
            vellora::tr("Playback Queue cannot be deleted.", "「再生キュー」は削除できません。"));
        return;
    }
    const QString question = vellora::tr("Delete \"%1\"?\nThe music files will not be deleted.",
                                         "「%1」を削除しますか？\n音楽ファイル自体は削除されません。")
                                 .arg(active_playlist_);
    if (!dialogs().ask_yes_no(this, vellora::tr("Delete Playlist", "プレイリストを削除"), question))
        return;
    // The active table is not saved first because its playlist is being removed.
    // save_store_and_open writes the store and opens the queue.
    store_->playlists.remove(active_playlist_);
    save_store_and_open(PLAYBACK_QUEUE);
}

void MainWindow::copy_tracks_to_playlist(const QString &playlist_name, const QList<int> &rows)
{
    // A target that is not in the store is ignored.
    if (!store_->playlists.contains(playlist_name))
        return;
    std::vector<TrackPtr> selected;
    // Rows are sorted and de-duplicated, so tracks are copied in table order and only once;
    // out-of-range rows are dropped. For example, rows {5, 2, 5, 99} in a 10-row table give 2 and
    // 5.
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const int row : std::as_const(sorted)) {
        if (row >= 0 && row < model_->rowCount())
            selected.push_back(model_->tracks()[row]);
    }
    if (selected.empty())
        return;
    // Saving first means the store written below holds the table's latest rows. It also means a
    // target equal to the active playlist is compared against its current contents.
    save_active_playlist();

    // The find result is non-null because the name was checked at the start and saving the active
    // playlist only sets entries.
    const Json previous = *store_->playlists.find(playlist_name);
    QSet<QString> identities;
    for (const Json &entry : previous) {
        if (const auto identity = entry_identity(entry))
            identities.insert(*identity);
    }
    Json additions = Json::array();
    // The set grows with each addition, so two selected rows with the same identity add only one
    // entry.
    for (const TrackPtr &track : selected) {
        const QString identity = track->playlist_identity();
        if (identities.contains(identity))
            continue;
        identities.insert(identity);
        additions.push_back(track->to_playlist_entry());
    }
    if (additions.empty()) {
        show_status(vellora::tr("The selected tracks are already in that playlist.",
                                "選択した曲はすでにドロップ先のプレイリストにあります。"),
                    5000);
        return;
    }
    Json combined = previous;
    for (const Json &entry : additions)
        combined.push_back(entry);
    // On a failed save, the previous entries are restored so the store matches what was last
    // written.
    store_->playlists.set(playlist_name, combined);
    try {
        store_->save();
    } catch (const std::exception &error) {
        store_->playlists.set(playlist_name, previous);
        dialogs().warn(this, vellora::tr("Playlist", "プレイリスト"),
                       vellora::tr("Could not add tracks to the playlist: %1",
                                   "プレイリストへ曲を追加できませんでした: %1")
                           .arg(error_message(error)));
        return;
    }
    const qint64 added = qint64(additions.size());
    // skipped counts selected tracks that were not added: 5 selected with 3 new gives "Skipped 2".
    const qint64 skipped = qint64(selected.size()) - added;
    const QString display = playlist_display_name(playlist_name);
    QString message =
        vellora::tr("Added %1 to \"%2\".", "「%2」の末尾へ %1追加しました。").arg(tracks(added), display);
    if (skipped > 0)
        message += vellora::tr(" Skipped %1 already in it.", " 既にある %1は追加しませんでした。")
                       .arg(tracks(skipped));
    show_status(message, 7000);
}

} // namespace vellora
