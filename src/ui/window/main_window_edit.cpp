// Edit Mode on the window's controls, the table's double click and selection, and the file-name
// pattern chosen for saves.
#include "core/i18n.h"
#include "core/name_patterns.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/playback/playback_controller.h"
#include "ui/table/column_reorder_header.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/artwork_drop_label.h"
#include "ui/tagging/edit_mode.h"
#include "ui/tagging/name_pattern_workflow.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>

#include <set>

namespace vellora {

using namespace Qt::StringLiterals;

// The blockers matter: _connect_signals links the button's and the action's toggled signals to
// EditMode::set_enabled, so without them setting the checked state here would feed the change back
// into Edit Mode.
void MainWindow::_sync_edit_mode_controls(bool enabled)
{
    const QSignalBlocker button_blocker(edit_mode_button_);
    const QSignalBlocker action_blocker(actions_.edit_mode);
    // The Tags menu is hidden at build and appears only while Edit Mode is on.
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

// EditMode holds the state; the window keeps no copy of its own.
bool MainWindow::edit_mode() const
{
    return editing_->enabled();
}

// EditMode calls this through the Controls it was given in the constructor. Leaving Edit Mode
// gives back the transport, the play options and sorting; entering it hides playback controls and
// shows the tag commands.
void MainWindow::_apply_edit_mode(bool enabled)
{
    table_->set_editing_enabled(enabled);
    artwork_label_->set_editing_enabled(enabled);
    // A non-clickable header cannot start a sort while cells are being edited.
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
    // Undo stays enabled in both modes: outside Edit Mode it undoes playlist changes, and its text
    // tells which history it works on.
    actions_.undo->setEnabled(true);
    _refresh_undo_action_text();
    _refresh_redo_action();
    _refresh_playlist_buttons();
    // Runs after the refreshes so the button, the menu action and the Tags menu end up matching
    // the mode just applied.
    _sync_edit_mode_controls(enabled);
    _update_table_hint();
    // Focus moves to the table so typing reaches the cells at once.
    if (enabled)
        table_->setFocus();
}

// Redo exists only in Edit Mode; outside it the action stays disabled even with a redo history
// left.
void MainWindow::_refresh_redo_action()
{
    actions_.redo->setEnabled(edit_mode() && model_->redo_count() > 0);
}

void MainWindow::_table_double_clicked(const QModelIndex &index)
{
    // In Edit Mode the double click opens the cell editor; the rating and lyrics cells act on a
    // single click.
    if (edit_mode() || !index.isValid())
        return;
    // The key is compared rather than the column number because columns can be moved and the set
    // of tag columns comes from the tag workflow.
    const QString key = model_->column_key(index.column());
    if (key == u"unsycedlyrics" || key == RATING_WMP_KEY)
        return;
    // A double click anywhere else in a row plays that model row.
    playback_->play_row(index.row());
}

// The set drops duplicates and sorts: selected cells in rows 2, 0 and 2 give the list 0, 2.
QList<int> MainWindow::selected_rows() const
{
    std::set<int> rows;
    for (const QModelIndex &index : table_->selected_cells())
        rows.insert(index.row());
    return QList<int>(rows.begin(), rows.end());
}

QList<int> MainWindow::selected_or_current_rows() const
{
    // Falls back to the current row only when nothing is selected and that row is not hidden, so a
    // row hidden by the filter is never acted on.
    QList<int> rows = selected_rows();
    if (rows.isEmpty() && table_->currentIndex().isValid() &&
        !table_->isRowHidden(table_->currentIndex().row()))
        rows << table_->currentIndex().row();
    return rows;
}

// Resolves the checked action's pattern: the custom one counts only while its pattern text is
// non-empty; otherwise a pattern stands only if FILENAME_PATTERNS lists it, and no checked action
// or an unlisted one gives "off".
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
    // An unlisted pattern is ignored before anything is stored, leaving the previous setting in
    // place.
    const QString pattern = action->data().toString();
    if (!FILENAME_PATTERNS.contains(pattern))
        return;
    settings_->setValue(QString::fromLatin1(key::FILENAME_PATTERN), pattern);
    // The rename flag is derived from the pattern and not set on its own, so the two stored values
    // cannot disagree.
    settings_->setValue(QString::fromLatin1(key::AUTO_RENAME_FILES), pattern != u"off");
    // Any listed pattern other than "off" and "disc_track_title" gets the T_Title message.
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

} // namespace vellora
