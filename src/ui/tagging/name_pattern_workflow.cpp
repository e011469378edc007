// Tags from file names and file names from the user's own pattern: the two dialogs, the values
// applied as one edit, and renames made at once as an undoable edit.
#include "ui/tagging/name_pattern_workflow.h"

#include "core/batch_rename.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/i18n.h"
#include "core/name_patterns.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/dialogs.h"
#include "ui/playback/playback_controller.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/custom_pattern_dialog.h"
#include "ui/tagging/edit_mode.h"
#include "ui/tagging/tags_from_name_dialog.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Files renamed at once, as a step of the edit history: undo moves them back, redo moves them again.
class RenameFilesAction : public PlaylistModel::ReversibleAction
{
public:
    // One file's rename: the track it belongs to with its path and file name before and after, so
    // undo and redo can each set one pair back on the track.
    struct Renamed
    {
        TrackPtr track;
        QString old_path, old_filename, new_path, new_filename;
    };

    // The renamed tracks and the file moves are taken by value and moved in; the action keeps them
    // for as long as the edit history holds it.
    RenameFilesAction(MainWindow &window, std::vector<Renamed> renamed, std::vector<FileMove> moves)
        : window_(window), renamed_(std::move(renamed)), moves_(std::move(moves))
    {
    }

    // Undo moves the files back by the reversed list of moves, points each track at its old path
    // and file name with the new path as the one it left, and then saves the active playlist so it
    // names the old files again.
    void undo() override
    {
        // Playback sources are released first, before any file is moved back.
        window_.playback().release_playback_sources();
        move_files_with_sidecars(reversed_moves(moves_));
        for (const Renamed &item : renamed_)
            follow(*item.track, item.old_path, item.old_filename, item.new_path);
        window_.save_active_playlist();
    }

    // Redo repeats the moves in their first order and puts the new path and file name back on each
    // track, this time naming the old path as the one it left.
    void redo() override
    {
        window_.playback().release_playback_sources();
        move_files_with_sidecars(moves_);
        for (const Renamed &item : renamed_)
            follow(*item.track, item.new_path, item.new_filename, item.old_path);
        window_.save_active_playlist();
    }

private:
    // Sets the path and file name on the track, then has the editing state follow it from
    // `previous`, the path the track had just before this step.
    void follow(Track &track, const QString &path, const QString &filename, const QString &previous)
    {
        track.path = path;
        track.filename = filename;
        window_.editing().follow_renamed_track(track, previous);
    }

    MainWindow &window_;
    std::vector<Renamed> renamed_;
    std::vector<FileMove> moves_;
};

} // namespace

// Both actions are created with the window as parent, so the window owns them rather than this
// workflow.
NamePatternWorkflow::NamePatternWorkflow(MainWindow &window)
    : QObject(&window), window_(window), tags_from_name_action_(new QAction(&window)),
      custom_pattern_action_(new QAction(&window))
{
    // The default runner; replacing run_dialog changes how both dialogs of this workflow are shown
    // and answered.
    run_dialog = [](QDialog &dialog) { return dialog.exec(); };
    custom_pattern_action_->setCheckable(true);
    // This data is what open_custom_pattern compares with the stored file-name pattern when it
    // resets the group after a cancel.
    custom_pattern_action_->setData(QStringView(CUSTOM_FILENAME_PATTERN).toString());
    connect(tags_from_name_action_, &QAction::triggered, this, &NamePatternWorkflow::open_tags_from_name);
    connect(custom_pattern_action_, &QAction::triggered, this,
            &NamePatternWorkflow::_custom_pattern_triggered);
    // retranslate sets the texts and status tips, so the actions have their captions from the
    // start.
    retranslate();
}

// The custom pattern comes through the reader's accessor, while the last Tags-from-name pattern is
// read raw and trimmed; an absent key reads as an empty string.
void NamePatternWorkflow::restore(const SettingsReader &stored)
{
    custom_pattern_ = stored.custom_filename_pattern();
    last_tags_pattern_ = stored.raw(key::TAGS_FROM_NAME_PATTERN).toString().trimmed();
}

void NamePatternWorkflow::retranslate()
{
    tags_from_name_action_->setText(vellora::tr("Tags from File Name…", "ファイル名からタグ…"));
    tags_from_name_action_->setStatusTip(
        vellora::tr("Fill tags from the file names by a pattern, with a preview.",
                    "パターンでファイル名からタグを設定します（プレビュー付き）。"));
    custom_pattern_action_->setText(vellora::tr("Custom Pattern…", "カスタムパターン…"));
    custom_pattern_action_->setStatusTip(
        vellora::tr("Rename files by a pattern of your own when tags are saved.",
                    "タグ保存時に、自分で決めたパターンでファイル名を変更します。"));
}

// Tags from file names --------------------------------------------------------------------------

void NamePatternWorkflow::open_tags_from_name()
{
    // Filling tags changes rows as edits, so the command needs Edit Mode; outside it the editing
    // controller shows that it is required and no dialog opens.
    if (!window_.edit_mode()) {
        window_.editing().show_required();
        return;
    }
    PlaylistModel &model = window_.model();
    if (model.rowCount() == 0) {
        window_.show_status(vellora::tr("There are no tracks to edit.", "編集する楽曲がありません。"), 4000);
        return;
    }
    // With no selection every row is offered: 12 rows and none selected gives rows 0 to 11.
    QList<int> rows = window_.selected_rows();
    if (rows.isEmpty()) {
        for (int row = 0; row < model.rowCount(); ++row)
            rows << row;
    }
    // Each entry pairs a row number with its track pointer, so the dialog's values can be tied
    // back to the model's rows.
    std::vector<PatternRow> pattern_rows;
    pattern_rows.reserve(std::size_t(rows.size()));
    for (const int row : rows)
        pattern_rows.push_back({row, model.tracks()[std::size_t(row)]});

    TagsFromNameDialog dialog(std::move(pattern_rows), last_tags_pattern_, &window_);
    // A cancelled dialog leaves the remembered pattern, the settings and the rows untouched.
    if (run_dialog(dialog) != QDialog::Accepted)
        return;
    // The accepted pattern is kept in memory and in the settings, so the next dialog and the next
    // session start from it.
    last_tags_pattern_ = dialog.pattern();
    window_.settings().setValue(QString::fromLatin1(key::TAGS_FROM_NAME_PATTERN), last_tags_pattern_);

    // The dialog's per-row tag maps are turned into the plain row / key-value list that
    // apply_row_values takes, and all rows go in that one call.
    std::vector<std::pair<int, std::vector<std::pair<QString, QVariant>>>> values;
    for (const auto &[row, tags] : dialog.values()) {
        std::vector<std::pair<QString, QVariant>> row_values;
        for (const auto &[key, value] : tags)
            row_values.emplace_back(key, value);
        values.emplace_back(row, std::move(row_values));
    }
    const int changed = model.apply_row_values(values);
    // Lets playback refresh what it shows when the current track is among the offered rows.
    window_.playback().show_current_track_if_among(rows);
    // Rows the dialog returned no values for count as not matching: 10 offered rows and 7 rows in
    // values gives 3 left alone.
    const int skipped = int(rows.size()) - int(values.size());
    window_.show_status(vellora::tr("Filled tags of %1 from their file names (%2 not matching left alone). "
                                    "Save tags to write them to the files.",
                                    "ファイル名から %1 のタグを設定しました（一致しない %2 曲は変更なし）。"
                                    "「タグを保存」でファイルへ反映されます。")
                            .arg(tracks(changed))
                            .arg(skipped),
                        7000);
}

// File names from the user's pattern -----------------------------------------------------------

void NamePatternWorkflow::_custom_pattern_triggered()
{
    // Slot for the checkable action's triggered signal; the checked argument is dropped and the
    // dialog opens.
    open_custom_pattern();
}

// The dialog gets every track, the selection and the stored custom pattern; its Rename Now button
// calls back into rename_rows_now and is shown only in Edit Mode.
void NamePatternWorkflow::open_custom_pattern()
{
    PlaylistModel &model = window_.model();
    CustomPatternDialog dialog(
        model.tracks(), window_.selected_rows(), custom_pattern_,
        [this](const QList<int> &rows, const QString &pattern) { return rename_rows_now(rows, pattern); },
        &window_);
    dialog.rename_now_button()->setVisible(window_.edit_mode());
    // The pattern is read even on Cancel, because an empty pattern is handled the same way as a
    // cancel.
    const bool accepted = run_dialog(dialog) == QDialog::Accepted;
    const QString chosen = dialog.pattern();
    // Triggering the checkable action has already changed its check, so on Cancel or an empty
    // pattern each action of its group is rechecked by comparing its data with the stored
    // file-name pattern, and the entry that was in effect is checked again.
    if (!accepted || chosen.isEmpty()) {
        // The group goes back to the pattern in effect.
        const QString in_effect = SettingsReader(window_.settings()).filename_pattern();
        if (QActionGroup *group = custom_pattern_action_->actionGroup()) {
            for (QAction *action : group->actions())
                action->setChecked(action->data().toString() == in_effect);
        }
        return;
    }
    // A chosen pattern is stored, the file-name pattern is set to the custom value and renaming on
    // save is switched on, so the pattern takes effect at the next tag save.
    custom_pattern_ = chosen;
    custom_pattern_action_->setChecked(true);
    QSettings &settings = window_.settings();
    settings.setValue(QString::fromLatin1(key::FILENAME_CUSTOM_PATTERN), custom_pattern_);
    settings.setValue(QString::fromLatin1(key::FILENAME_PATTERN),
                      QStringView(CUSTOM_FILENAME_PATTERN).toString());
    settings.setValue(QString::fromLatin1(key::AUTO_RENAME_FILES), true);
    window_.show_status(vellora::tr("Files will be renamed to %1 when tags are saved.",
                                    "タグ保存時に「%1」へ自動変更します。")
                            .arg(custom_pattern_),
                        5000);
}

// Every path that renames nothing tells the user why and returns false; the result tells the
// dialog whether files moved.
bool NamePatternWorkflow::rename_rows_now(const QList<int> &rows, const QString &pattern_text)
{
    if (!window_.edit_mode()) {
        window_.editing().show_required();
        return false;
    }
    PlaylistModel &model = window_.model();
    const QString title = vellora::tr("Rename Now", "今すぐ名前を変更");
    // Any exception from parsing, planning or moving files ends in the one warning below with the
    // error's message.
    try {
        // The pattern text is parsed here, inside the try, so a pattern that throws is reported as
        // "Nothing was renamed".
        const NameFromTagsPattern pattern(pattern_text);
        std::vector<RenameInput> inputs;
        QList<int> kept;
        for (const int row : rows) {
            // Rows outside the model are dropped; kept lists the remaining rows in the same order
            // as inputs, and the code below relies on plan row i belonging to kept[i].
            if (row < 0 || row >= model.rowCount())
                continue;
            // The second value is the row number plus one, so row 4 gives 5.
            inputs.push_back({model.tracks()[std::size_t(row)].get(), qint64(row) + 1});
            kept << row;
        }
        const std::vector<RenamePlanRow> plan = plan_renames(inputs, pattern);
        // Any collision among the planned names stops the whole rename before a file is touched,
        // which keeps it all or nothing.
        if (plan_has_collision(plan)) {
            window_.dialogs().warn(&window_, title,
                                   vellora::tr("Some new names collide; nothing was renamed.",
                                               "新しい名前が重複しているため、何も変更しませんでした。"));
            return false;
        }
        std::vector<FileMove> moves;
        std::vector<RenameFilesAction::Renamed> renamed;
        QList<int> renamed_rows;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            // Rows whose name would not change get no move and no undo entry.
            if (!plan[i].changes())
                continue;
            moves.push_back({plan[i].from, plan[i].to});
            const TrackPtr &track = model.tracks()[std::size_t(kept[int(i)])];
            renamed.push_back(
                {track, track->path, track->filename, plan[i].to, last_path_component(plan[i].to)});
            renamed_rows << kept[int(i)];
        }
        // When every row already has its target name nothing is moved, playback is not stopped,
        // and false is returned.
        if (moves.empty()) {
            window_.show_status(
                vellora::tr("The names already follow the pattern.", "既にパターンどおりの名前です。"), 5000);
            return false;
        }
        // Playback is stopped and its sources released before the files move.
        window_.playback().stop_playback();
        window_.playback().release_playback_sources();
        move_files_with_sidecars(moves);
        for (RenameFilesAction::Renamed &item : renamed) {
            // The target is resolved again after the move and written back into new_path in place,
            // so the track and a later redo both use the resolved path.
            item.new_path = resolved_path(item.new_path);
            item.track->path = item.new_path;
            item.track->filename = item.new_filename;
            window_.editing().follow_renamed_track(*item.track, item.old_path);
        }
        // The action is recorded only after the moves have been done here, together with the
        // renamed rows; its undo reverses exactly these moves.
        model.record_action(std::make_shared<RenameFilesAction>(window_, renamed, moves), renamed_rows);
        // dataChanged covers every column of each renamed row, so views repaint the whole row.
        for (const int row : renamed_rows)
            Q_EMIT model.dataChanged(model.index(row, 0), model.index(row, model.columnCount() - 1));
        // The playlist is saved so that it names the renamed files.
        window_.save_active_playlist();
        window_.show_status(
            vellora::tr("Renamed %1.", "%1 のファイル名を変更しました。").arg(tracks(renamed_rows.size())),
            6000);
        return true;
    } catch (const std::exception &error) {
        window_.dialogs().warn(&window_, title,
                               vellora::tr("Nothing was renamed.", "何も変更しませんでした。") + u"\n\n"_s +
                                   error_message(error));
        return false;
    }
}

} // namespace vellora
