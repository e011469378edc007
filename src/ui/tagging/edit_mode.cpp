/*
 * Switches Edit Mode on and off against the window's PlaylistModel and keeps, per record, a
 * Checkpoint of its to_dict state to return to. Entering clears the undo history and snapshots
 * every record; leaving with dirty rows hands them to tag_saving and returns, and only the save's
 * callback calls set_enabled(false) again to finish the switch. cancel restores records from the
 * checkpoints inside reset_records, and the user actions first commit an open cell editor so its
 * pending value is part of what they save, undo or discard.
 */
#include "ui/tagging/edit_mode.h"

#include "core/edit_checkpoints.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "ui/dialogs.h"
#include "ui/lyrics/lyrics_windows.h"
#include "ui/playback/playback_controller.h"
#include "ui/table/open_editor.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/tag_saving.h"
#include "ui/window/main_window.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Suffix for undo status messages, starting with a space so it joins the sentence before it: 0 or
// less gives an empty string, 1 the singular form, 3 gives " 3 undo steps remain."
QString remaining_steps(int remaining)
{
    if (remaining <= 0)
        return {};
    if (remaining == 1)
        return vellora::tr(" 1 undo step remains.", " あと 1 操作戻せます。");
    return vellora::tr(" %1 undo steps remain.", " あと %1 操作戻せます。").arg(remaining);
}

QString save_incomplete()
{
    return vellora::tr("Edit Mode remains enabled because saving did not complete.",
                       "保存が完了しなかったため、編集モードを継続します。");
}

// Copies the model's dirty rows into a list sorted ascending, so {7, 2, 5} is saved as 2, 5, 7.
QList<int> sorted_dirty_rows(const PlaylistModel &model)
{
    QList<int> rows(model.dirty_rows().begin(), model.dirty_rows().end());
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

EditMode::EditMode(MainWindow &window, Controls controls) : window_(window), controls_(std::move(controls))
{
}

void EditMode::commit_open_editor()
{
    vellora::commit_open_editor(window_.table()); // an open cell editor commits its value first
    window_.table().setFocus();
}

// Only records with no checkpoint yet get one, so a record already checkpointed keeps the state
// from the start of the session or its last save rather than its current edits.
void EditMode::take_missing_checkpoints()
{
    for (const TrackPtr &track : window_.model().tracks()) {
        if (!checkpoints_.count(track.get()))
            checkpoints_[track.get()] = {track, track->to_dict()};
    }
}

void EditMode::refresh_checkpoint(const TrackPtr &track)
{
    if (const auto found = checkpoints_.find(track.get()); found != checkpoints_.end())
        found->second.state = track->to_dict();
}

// Outside Edit Mode nothing is stored, so checkpoints_ stays empty between sessions; inside it,
// the saved state becomes what cancel returns to, so a saved edit is not taken back.
void EditMode::checkpoint_saved_track(const TrackPtr &track)
{
    if (enabled_)
        checkpoints_[track.get()] = {track, track->to_dict()};
}

void EditMode::follow_renamed_track(const Track &track, const QString &previous_path)
{
    window_.tag_saving().sync_saved_track_across_playlists(track, previous_path);
    // Checkpoints are matched by record address; only object states get the new path and filename,
    // so a later cancel does not put the old file name back into the record.
    for (auto &[record, checkpoint] : checkpoints_) {
        if (record != &track || !checkpoint.state.is_object())
            continue;
        checkpoint.state["path"] = track.path.toStdString();
        checkpoint.state["filename"] = track.filename.toStdString();
    }
}

void EditMode::set_enabled(bool enabled, bool announce)
{
    PlaylistModel &model = window_.model();
    if (enabled_ && !enabled) {
        commit_open_editor();
        // The switch shows the mode as still on while the unsaved rows are saved, since Edit Mode
        // only ends in the save's callback.
        controls_.show_switch(true);
        const QList<int> dirty = sorted_dirty_rows(model);
        if (!dirty.isEmpty()) {
            // Edit Mode closes once everything is saved (at once, or after a wait for a locked file).
            window_.tag_saving().save_tag_rows(dirty, true, [this, announce](bool saved) {
                // A failed save leaves enabled_ true and only shows a status message for 8
                // seconds.
                if (saved)
                    set_enabled(false, announce);
                else
                    window_.show_status(save_incomplete(), 8000);
            });
            return;
        }
        // Nothing is left to save: the session's undo history and checkpoints are dropped before
        // enabled_ turns false.
        model.clear_undo_history();
        checkpoints_.clear();
    }
    if (enabled) {
        // Only a real switch from off to on starts a new session with fresh history and
        // checkpoints and closes the lyrics viewers; asking for on while already on only stops
        // playback again.
        if (!enabled_) {
            model.clear_undo_history();
            checkpoints_.clear();
            take_missing_checkpoints();
            window_.lyrics_windows().close_viewers();
        }
        window_.playback().stop_playback();
    }

    const bool was_editing = enabled_;
    enabled_ = enabled;
    controls_.apply(enabled);
    if (!announce || enabled == was_editing)
        return;
    if (enabled)
        window_.show_status(vellora::tr("Edit Mode enabled. Playback has stopped.",
                                        "編集モードを開始しました。楽曲再生は停止しています。"),
                            6000);
    else
        window_.show_status(vellora::tr("Edit Mode closed. Double-click a track to play it.",
                                        "編集モードを終了しました。ダブルクリックで再生できます。"),
                            6000);
}

void EditMode::cancel()
{
    if (!enabled_)
        return;
    commit_open_editor(); // so that it is discarded too
    PlaylistModel &model = window_.model();
    std::vector<int> not_restored;
    // The records are rewritten inside reset_records; the callback gives each record its
    // checkpoint state, or nullptr for a record without one, and not_restored receives the rows
    // that stayed as edited.
    model.reset_records([&] {
        not_restored = restore_edit_checkpoints(model.tracks(), [this](const Track *track) -> const Json * {
            const auto checkpoint = checkpoints_.find(track);
            return checkpoint == checkpoints_.end() ? nullptr : &checkpoint->second.state;
        });
    });
    model.clear_undo_history();
    Q_EMIT model.tracksChanged();
    checkpoints_.clear();
    // announce is false because cancel shows its own message below.
    set_enabled(false, false);
    if (not_restored.empty()) {
        window_.show_status(vellora::tr("Discarded unsaved edits and returned to playback mode.",
                                        "未保存の編集をキャンセルし、再生モードへ戻りました。"),
                            6000);
        return;
    }
    QStringList rows;
    // Row indices are zero-based, so rows 0 and 4 are shown as "1, 5".
    for (const int row : not_restored)
        rows << QString::number(row + 1);
    window_.show_status(
        vellora::tr(
            "Returned to playback mode, but rows %1 could not be restored and keep their edited values.",
            "再生モードへ戻りましたが、%1 行目は復元できず、編集後の値のままです。")
            .arg(rows.join(u", "_s)),
        10000);
}

bool EditMode::confirm_close()
{
    if (!enabled_)
        return true;
    commit_open_editor();
    const auto dirty = qint64(window_.model().dirty_rows().size());
    // With nothing dirty, closing goes on without a question.
    if (dirty == 0)
        return true;
    const QString count = vellora::tracks(dirty);
    const int choice = window_.dialogs().ask_choice(
        &window_, vellora::tr("Unsaved Changes", "未保存の変更"),
        vellora::tr("The tag edits of %1 have not been saved. Save them before closing?",
                    "%1のタグ編集が保存されていません。終了する前に保存しますか？")
            .arg(count),
        {{vellora::tr("Save", "保存"), QMessageBox::AcceptRole},
         {vellora::tr("Discard", "破棄"), QMessageBox::DestructiveRole}});
    // Choice 0 is Save, 1 is Discard, and any other value, such as Cancel or a closed box, keeps
    // the window open.
    if (choice == 0) {
        // Saved on the way out: only a failure is worth a box (and keeps the window open).
        auto waited = std::make_shared<bool>(false);
        const std::optional<bool> saved = window_.tag_saving().save_tag_rows(
            sorted_dirty_rows(window_.model()), false, [this, waited](bool saved) {
                if (!saved) {
                    window_.show_status(save_incomplete(), 8000);
                    return;
                }
                set_enabled(false); // nothing is left to save
                if (*waited && !enabled_)
                    window_.close(); // the close that waited for a locked file goes ahead now
            });
        // An empty result means the save is still waiting on a locked file: the close is refused
        // now, and the callback closes the window itself once the save succeeds.
        if (!saved) {
            *waited = true; // the window stays until the save is done
            return false;
        }
        // The save ended at once: closing goes on only if it succeeded and its callback has
        // already turned Edit Mode off.
        return *saved && !enabled_;
    }
    if (choice == 1) {
        cancel(); // the records return to their files' values before the playlist is stored
        return true;
    }
    return false; // Cancel
}

void EditMode::undo()
{
    if (!enabled_) {
        undo_playlist_operation();
        return;
    }
    commit_open_editor(); // so that it is undone too
    bool undone = false;
    try {
        undone = window_.model().undo_last_edit();
    } catch (const std::exception &error) {
        // A step that is no cell change (files renamed) could not be taken back; it stays.
        window_.dialogs().warn(&window_, vellora::tr("Undo", "元に戻す"), error_message(error));
        return;
    }
    if (!undone) {
        window_.show_status(vellora::tr("There are no edits to undo.", "元に戻せる編集履歴はありません。"),
                            4000);
        return;
    }
    window_.show_status(vellora::tr("Undid the last edit.", "直前の編集を元に戻しました。") +
                            remaining_steps(window_.model().undo_count()),
                        5000);
}

void EditMode::redo()
{
    // Outside Edit Mode, Redo does nothing and shows no message.
    if (!enabled_)
        return;
    commit_open_editor(); // as before an undo
    bool redone = false;
    try {
        redone = window_.model().redo_last_edit();
    } catch (const std::exception &error) {
        window_.dialogs().warn(&window_, vellora::tr("Redo", "やり直し"), error_message(error));
        return;
    }
    if (!redone) {
        window_.show_status(vellora::tr("There are no edits to redo.", "やり直せる編集はありません。"), 4000);
        return;
    }
    window_.playback().show_current_track_if_among({window_.table().currentIndex().row()});
    window_.show_status(vellora::tr("Redid the edit.", "編集をやり直しました。"), 5000);
}

void EditMode::undo_playlist_operation()
{
    PlaylistModel &model = window_.model();
    // With nothing to undo, only a status appears and playback keeps running.
    if (model.playlist_undo_count() == 0) {
        window_.show_status(
            vellora::tr("There are no playlist changes to undo.", "元に戻せるプレイリスト操作はありません。"),
            4000);
        return;
    }
    // Playback stops and forgets its current track before the playlist changes under it.
    window_.playback().stop_playback();
    window_.playback().forget_current_track();
    if (!model.undo_last_playlist_operation())
        return;
    if (model.rowCount() > 0)
        window_.table().selectRow(0);
    window_.show_status(
        vellora::tr("Undid the last playlist change.", "直前のプレイリスト操作を元に戻しました。") +
            remaining_steps(model.playlist_undo_count()),
        5000);
}

void EditMode::show_required()
{
    window_.show_status(vellora::tr("Click Edit Mode at the top to change cells.",
                                    "セルを変更するには、上部の「編集モード」を押してください。"),
                        5000);
}

} // namespace vellora
