// Edit Mode: the mode switch and its controls, checkpoints and Cancel Editing, and Undo routing.
#include "core/edit_checkpoints.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/name_patterns.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/dialogs.h"
#include "ui/lyrics/lyrics_windows.h"
#include "ui/playback/playback_controller.h"
#include "ui/table/column_reorder_header.h"
#include "ui/table/open_editor.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/artwork_drop_label.h"
#include "ui/tagging/name_pattern_workflow.h"
#include "ui/tagging/tag_saving.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>

#include <algorithm>
#include <set>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

QString remaining_steps(int remaining)
{
    if (remaining <= 0)
        return {};
    if (remaining == 1)
        return vellora::tr(" 1 undo step remains.", " あと 1 操作戻せます。");
    return vellora::tr(" %1 undo steps remain.", " あと %1 操作戻せます。").arg(remaining);
}

} // namespace

void MainWindow::_take_missing_checkpoints()
{
    for (const TrackPtr &track : model_->tracks()) {
        if (!edit_checkpoints_.count(track.get()))
            edit_checkpoints_[track.get()] = {track, track->to_dict()};
    }
}

void MainWindow::refresh_edit_checkpoint(const TrackPtr &track)
{
    if (const auto found = edit_checkpoints_.find(track.get()); found != edit_checkpoints_.end())
        found->second.state = track->to_dict();
}

void MainWindow::checkpoint_saved_track(const TrackPtr &track)
{
    if (edit_mode_)
        edit_checkpoints_[track.get()] = {track, track->to_dict()};
}

void MainWindow::_sync_edit_mode_controls(bool enabled)
{
    const QSignalBlocker button_blocker(edit_mode_button_);
    const QSignalBlocker action_blocker(actions_.edit_mode);
    menus_.tags->menuAction()->setVisible(enabled);
    edit_mode_button_->setChecked(enabled);
    edit_mode_button_->setText(enabled ? vellora::tr("Finish Editing", "編集を終了")
                                       : vellora::tr("Edit Mode", "編集モード"));
    actions_.edit_mode->setChecked(enabled);
    actions_.edit_mode->setText(enabled ? vellora::tr("Exit Edit Mode", "編集モードを終了")
                                        : vellora::tr("Edit Mode", "編集モード"));
    synced_lyrics_button_->setText(enabled ? vellora::tr("Edit Synced Lyrics", "同期歌詞を編集")
                                           : vellora::tr("Synchronized Lyrics", "同期歌詞"));
}

void MainWindow::set_edit_mode(bool enabled, bool announce)
{
    if (edit_mode_ && !enabled) {
        commit_open_editor(*table_); // an open cell editor commits its value
        table_->setFocus();
        _sync_edit_mode_controls(true);
        QList<int> dirty(model_->dirty_rows().begin(), model_->dirty_rows().end());
        std::sort(dirty.begin(), dirty.end());
        if (!dirty.isEmpty()) {
            // Edit Mode closes once everything is saved (at once, or after a wait for a locked file).
            tag_saving_->save_tag_rows(dirty, true, [this, announce](bool saved) {
                if (saved)
                    set_edit_mode(false, announce);
                else
                    show_status(vellora::tr("Edit Mode remains enabled because saving did not complete.",
                                            "保存が完了しなかったため、編集モードを継続します。"),
                                8000);
            });
            return;
        }
        model_->clear_undo_history();
        edit_checkpoints_.clear();
    }
    if (enabled) {
        if (!edit_mode_) {
            model_->clear_undo_history();
            edit_checkpoints_.clear();
            _take_missing_checkpoints();
            lyrics_->close_viewers();
        }
        playback_->stop_playback();
    }

    const bool was_editing = edit_mode_;
    edit_mode_ = enabled;
    table_->set_editing_enabled(enabled);
    artwork_label_->set_editing_enabled(enabled);
    header_->setSectionsClickable(!enabled);
    header_->set_sections_movable(!enabled);
    transport_->setEnabled(!enabled);
    options_group_->setEnabled(!enabled);
    for (QAction *action : {actions_.play_pause, actions_.stop, actions_.previous, actions_.next})
        action->setEnabled(!enabled);
    for (QWidget *widget :
         std::initializer_list<QWidget *>{remove_artwork_button_, cancel_edit_button_, bulk_edit_button_})
        widget->setVisible(enabled);
    for (QAction *action : {actions_.auto_number, actions_.title_suffix, actions_.save_tags,
                            actions_.embed_artwork, actions_.remove_artwork})
        action->setEnabled(enabled);
    for (QPushButton *button : {bulk_edit_button_, auto_number_button_, title_suffix_button_,
                                save_tags_button_, remove_artwork_button_})
        button->setEnabled(enabled);
    actions_.undo->setEnabled(true);
    _refresh_undo_action_text();
    _refresh_redo_action();
    _refresh_playlist_buttons();
    _sync_edit_mode_controls(enabled);
    _update_table_hint();
    if (enabled)
        table_->setFocus();

    if (announce && enabled != was_editing) {
        if (enabled)
            show_status(vellora::tr("Edit Mode enabled. Playback has stopped.",
                                    "編集モードを開始しました。楽曲再生は停止しています。"),
                        6000);
        else
            show_status(vellora::tr("Edit Mode closed. Double-click a track to play it.",
                                    "編集モードを終了しました。ダブルクリックで再生できます。"),
                        6000);
    }
}

void MainWindow::cancel_edit_mode()
{
    if (!edit_mode_)
        return;
    commit_open_editor(*table_); // an open cell editor commits first, so it is undone or discarded too
    table_->setFocus();
    std::vector<int> not_restored;
    model_->reset_records([&] {
        not_restored = restore_edit_checkpoints(model_->tracks(), [this](const Track *track) -> const Json * {
            const auto checkpoint = edit_checkpoints_.find(track);
            return checkpoint == edit_checkpoints_.end() ? nullptr : &checkpoint->second.state;
        });
    });
    model_->clear_undo_history();
    Q_EMIT model_->tracksChanged();
    edit_checkpoints_.clear();
    set_edit_mode(false, false);
    if (not_restored.empty()) {
        show_status(vellora::tr("Discarded unsaved edits and returned to playback mode.",
                                "未保存の編集をキャンセルし、再生モードへ戻りました。"),
                    6000);
        return;
    }
    QStringList rows;
    for (const int row : not_restored)
        rows << QString::number(row + 1);
    show_status(
        vellora::tr(
            "Returned to playback mode, but rows %1 could not be restored and keep their edited values.",
            "再生モードへ戻りましたが、%1 行目は復元できず、編集後の値のままです。")
            .arg(rows.join(u", "_s)),
        10000);
}

bool MainWindow::confirm_close_with_unsaved_edits()
{
    if (!edit_mode_)
        return true;
    commit_open_editor(*table_); // an open cell editor commits its value
    table_->setFocus();
    const auto dirty = qint64(model_->dirty_rows().size());
    if (dirty == 0)
        return true;
    const QString count = vellora::tracks(dirty);
    const int choice =
        dialogs().ask_choice(this, vellora::tr("Unsaved Changes", "未保存の変更"),
                             vellora::tr("The tag edits of %1 have not been saved. Save them before closing?",
                                         "%1のタグ編集が保存されていません。終了する前に保存しますか？")
                                 .arg(count),
                             {{vellora::tr("Save", "保存"), QMessageBox::AcceptRole},
                              {vellora::tr("Discard", "破棄"), QMessageBox::DestructiveRole}});
    if (choice == 0) {
        // Saved on the way out: only a failure is worth a box (and keeps the window open).
        QList<int> rows(model_->dirty_rows().begin(), model_->dirty_rows().end());
        std::sort(rows.begin(), rows.end());
        auto waited = std::make_shared<bool>(false);
        const std::optional<bool> saved = tag_saving_->save_tag_rows(rows, false, [this, waited](bool saved) {
            if (!saved) {
                show_status(vellora::tr("Edit Mode remains enabled because saving did not complete.",
                                        "保存が完了しなかったため、編集モードを継続します。"),
                            8000);
                return;
            }
            set_edit_mode(false); // nothing is left to save
            if (*waited && !edit_mode_)
                close(); // the close that waited for a locked file goes ahead now
        });
        if (!saved) {
            *waited = true; // the window stays until the save is done
            return false;
        }
        return *saved && !edit_mode_;
    }
    if (choice == 1) {
        cancel_edit_mode(); // the records return to their files' values before the playlist is stored
        return true;
    }
    return false; // Cancel
}

void MainWindow::undo_last_edit()
{
    if (!edit_mode_) {
        undo_last_playlist_operation();
        return;
    }
    commit_open_editor(*table_); // an open cell editor commits first, so it is undone or discarded too
    table_->setFocus();
    bool undone = false;
    try {
        undone = model_->undo_last_edit();
    } catch (const std::exception &error) {
        // A step that is no cell change (files renamed) could not be taken back; it stays.
        dialogs().warn(this, vellora::tr("Undo", "元に戻す"), error_message(error));
        return;
    }
    if (!undone) {
        show_status(vellora::tr("There are no edits to undo.", "元に戻せる編集履歴はありません。"), 4000);
        return;
    }
    show_status(vellora::tr("Undid the last edit.", "直前の編集を元に戻しました。") +
                    remaining_steps(model_->undo_count()),
                5000);
}

void MainWindow::redo_last_edit()
{
    if (!edit_mode_)
        return;
    commit_open_editor(*table_); // an open cell editor commits first, as before an undo
    table_->setFocus();
    bool redone = false;
    try {
        redone = model_->redo_last_edit();
    } catch (const std::exception &error) {
        dialogs().warn(this, vellora::tr("Redo", "やり直し"), error_message(error));
        return;
    }
    if (!redone) {
        show_status(vellora::tr("There are no edits to redo.", "やり直せる編集はありません。"), 4000);
        return;
    }
    playback_->show_current_track_if_among({table_->currentIndex().row()});
    show_status(vellora::tr("Redid the edit.", "編集をやり直しました。"), 5000);
}

void MainWindow::_refresh_redo_action()
{
    actions_.redo->setEnabled(edit_mode_ && model_->redo_count() > 0);
}

void MainWindow::undo_last_playlist_operation()
{
    if (model_->playlist_undo_count() == 0) {
        show_status(
            vellora::tr("There are no playlist changes to undo.", "元に戻せるプレイリスト操作はありません。"),
            4000);
        return;
    }
    playback_->stop_playback();
    playback_->forget_current_track();
    if (!model_->undo_last_playlist_operation())
        return;
    if (model_->rowCount() > 0)
        table_->selectRow(0);
    show_status(vellora::tr("Undid the last playlist change.", "直前のプレイリスト操作を元に戻しました。") +
                    remaining_steps(model_->playlist_undo_count()),
                5000);
}

void MainWindow::show_edit_mode_required()
{
    show_status(vellora::tr("Click Edit Mode at the top to change cells.",
                            "セルを変更するには、上部の「編集モード」を押してください。"),
                5000);
}

void MainWindow::_table_double_clicked(const QModelIndex &index)
{
    // In Edit Mode the double click opens the cell editor; the rating and lyrics cells act on a
    // single click.
    if (edit_mode_ || !index.isValid())
        return;
    const QString key = model_->column_key(index.column());
    if (key == u"unsycedlyrics" || key == RATING_WMP_KEY)
        return;
    playback_->play_row(index.row());
}

QList<int> MainWindow::selected_rows() const
{
    std::set<int> rows;
    for (const QModelIndex &index : table_->selected_cells())
        rows.insert(index.row());
    return QList<int>(rows.begin(), rows.end());
}

QList<int> MainWindow::selected_or_current_rows() const
{
    QList<int> rows = selected_rows();
    if (rows.isEmpty() && table_->currentIndex().isValid() &&
        !table_->isRowHidden(table_->currentIndex().row()))
        rows << table_->currentIndex().row();
    return rows;
}

QString MainWindow::_filename_pattern() const
{
    const QAction *checked = filename_group_->checkedAction();
    const QString pattern = checked ? checked->data().toString() : QString();
    if (pattern == QStringView(CUSTOM_FILENAME_PATTERN) && !name_patterns_->custom_pattern().isEmpty())
        return pattern;
    return FILENAME_PATTERNS.contains(pattern) ? pattern : u"off"_s;
}

void MainWindow::_filename_pattern_selected(QAction *action)
{
    const QString pattern = action->data().toString();
    if (!FILENAME_PATTERNS.contains(pattern))
        return;
    settings_->setValue(QString::fromLatin1(key::FILENAME_PATTERN), pattern);
    settings_->setValue(QString::fromLatin1(key::AUTO_RENAME_FILES), pattern != u"off");
    if (pattern == u"off")
        show_status(vellora::tr("Automatic filename changes disabled.",
                                "タグ保存時のファイル名自動変更をオフにしました。"),
                    5000);
    else if (pattern == u"disc_track_title")
        show_status(vellora::tr("Files will be renamed to D_T_Title when tags are saved.",
                                "タグ保存時に「D_T_タイトル」へ自動変更します。"),
                    5000);
    else
        show_status(vellora::tr("Files will be renamed to T_Title when tags are saved.",
                                "タグ保存時に「T_タイトル」へ自動変更します。"),
                    5000);
}

void MainWindow::follow_renamed_track(const Track &track, const QString &previous_path)
{
    tag_saving_->sync_saved_track_across_playlists(track, previous_path);
    for (auto &[record, checkpoint] : edit_checkpoints_) {
        if (record != &track || !checkpoint.state.is_object())
            continue;
        checkpoint.state["path"] = track.path.toStdString();
        checkpoint.state["filename"] = track.filename.toStdString();
    }
}

} // namespace vellora
