// Saving tags: writing the records of rows into their files as one batch that waits out locked
// files, renaming them by the chosen file-name pattern, reporting the outcome, and keeping the
// stored playlists in step with the saved records.
#include "ui/tagging/tag_saving.h"

#include "core/batch_rename.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/i18n.h"
#include "core/name_patterns.h"
#include "core/playlist_model.h"
#include "core/playlist_store.h"
#include "core/settings_keys.h"
#include "tags/tag_writer.h"
#include "ui/dialogs.h"
#include "ui/playback/playback_controller.h"
#include "ui/report_lines.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/table/track_check.h"
#include "ui/tagging/edit_mode.h"
#include "ui/tagging/name_pattern_workflow.h"
#include "ui/tagging/track_batch.h"
#include "ui/window/main_window.h"

#include <algorithm>
#include <memory>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Resolving and then case-folding lets two spellings of the same file compare equal. Every
// playlist match below goes through this function, so stored entries and the saved record are
// always compared in the same form.
QString normalized_playlist_path(const QString &path)
{
    return case_fold(resolved_path(path));
}

// Identifies a CUE track in the playlists by its sheet, its audio file and its start and end
// times. The defaulted == compares all four fields, so two tracks cut from the same audio at
// different times stay distinct.
struct CueKey
{
    QString sheet, audio;
    qint64 start, end;
    friend bool operator==(const CueKey &, const CueKey &) = default;
};

// Both paths are normalised the same way as in the playlist lookup. A key built from a stored
// entry therefore matches one built from the saved record, even when their paths differ only in
// case or spelling.
CueKey cue_playlist_key(const Track &track)
{
    return {normalized_playlist_path(track.cue_path), normalized_playlist_path(track.path),
            track.cue_start_ms, track.cue_end_ms};
}

} // namespace

// The saver starts as save_track_tags until set_tag_saver replaces it.
TagSaving::TagSaving(MainWindow &window) : window_(window), saver_(save_track_tags)
{
}

// Each write in the batch below passes through here, so the tag cache hears of the path the saver
// returned, which is the file actually written.
QString TagSaving::save_track_file(Track &track)
{
    const QString path = saver_(track);
    window_.track_check().file_written(path);
    return path;
}

void TagSaving::save_selected_tags()
{
    QList<int> rows = window_.selected_rows();
    if (rows.isEmpty()) {
        // Under a filter, only the unsaved rows it shows.
        for (const int row : std::as_const(window_.model().dirty_rows())) {
            if (!window_.table().isRowHidden(row))
                rows << row;
        }
        // Sorting puts the collected unsaved rows in ascending table order, whatever order
        // dirty_rows yields them in.
        std::sort(rows.begin(), rows.end());
    }
    // Still empty after the fallback means there is neither a selection nor a shown unsaved row.
    // Only a 4-second status message results.
    if (rows.isEmpty()) {
        window_.show_status(vellora::tr("Select tracks to save.", "保存する曲を選択してください。"), 4000);
        return;
    }
    save_tag_rows(rows);
}

std::optional<bool> TagSaving::save_tag_rows(const QList<int> &requested, bool report_success,
                                             std::function<void(bool saved)> then)
{
    // The records are held by identity: the batch may wait for a locked file, and a row number
    // read before that may name another record after it.
    std::vector<TrackPtr> targets = TrackBatch::tracks_of_rows(window_, requested);
    // When no records stand behind the rows, it counts as a full success at once, and `then` is
    // still called with true so that a waiting caller carries on.
    if (targets.empty()) {
        if (then)
            then(true);
        return true;
    }
    window_.playback().stop_playback();

    const QString pattern = window_.filename_pattern();
    // The user's own pattern names files (and folders) after the tags are written, each file on its own.
    auto custom = std::make_shared<std::optional<NameFromTagsPattern>>();
    if (pattern == QStringView(CUSTOM_FILENAME_PATTERN)) {
        try {
            custom->emplace(window_.name_patterns().custom_pattern());
        } catch (const PatternError &) {
            // A stored pattern that cannot be used (edited by hand) renames nothing.
        }
    }
    // TrackBatch calls this once per record, with the row that record has at that moment. It also
    // treats a throw as that record's failure.
    const auto work = [this, pattern, custom](const TrackPtr &track, int row) {
        // A failed write leaves the record as it was, so that a retry numbers and names it by the
        // row it has then.
        const Track unprepared = *track;
        try {
            const QString previous_path = track->path;
            // With a usable custom pattern, "off" is passed so that preparation renames nothing,
            // and the move below does the renaming. Otherwise the chosen pattern itself drives the
            // name.
            prepare_track_for_save(*track, row, *custom ? u"off"_s : pattern);
            QString destination;
            if (*custom && !track->is_cue_track()) {
                // The destination keeps the record's current folder and appends the pattern's
                // relative result, numbered from 1. For example, row 4 at "/m/a/x.flac" gives
                // "/m/a/" plus the relative path built for number 5.
                const QString name = last_path_component(track->path);
                destination = track->path.left(track->path.size() - name.size()) +
                              (*custom)->build(*track, row + 1).relative;
                track->filename = name; // the tag save keeps the name; the move below renames
            }
            save_track_file(*track);
            // Comparing case-folded paths means a name that differs only in letter case is not
            // moved. Sidecar files move together with the audio file.
            if (!destination.isEmpty() && case_fold(destination) != case_fold(track->path)) {
                move_files_with_sidecars({{track->path, destination}});
                track->path = resolved_path(destination);
                track->filename = last_path_component(destination);
            }
            // previous_path was taken before preparation, so playlist entries still naming the old
            // file can be found and moved to the new path.
            sync_saved_track_across_playlists(*track, previous_path);
        } catch (...) {
            *track = unprepared;
            throw;
        }
        // This is reached only after the write, any move and the playlist sync have all succeeded.
        window_.model().mark_row_saved(row);
        window_.editing().checkpoint_saved_track(track);
    };
    // This may run after save_tag_rows has returned, if the batch waited for a locked file. That
    // is why `then` is moved into the lambda rather than captured by reference.
    const auto report = [this, pattern, report_success, then = std::move(then)](const BatchOutcome &outcome) {
        // The layout-change pair makes attached views re-read every row, because paths and file
        // names may have changed under them.
        Q_EMIT window_.model().layoutAboutToBeChanged();
        Q_EMIT window_.model().layoutChanged();
        window_.save_active_playlist();
        // renames is true for every pattern except "off", including the custom one.
        report_save(outcome, pattern != u"off", report_success);
        if (then)
            then(outcome.complete());
    };
    // An empty result means the batch is still waiting. The outcome then arrives only through
    // report and `then`.
    const std::optional<BatchOutcome> outcome = TrackBatch::run(
        window_, vellora::tr("Writing tags", "タグを書き込み中"), std::move(targets), work, report);
    if (!outcome)
        return std::nullopt;
    return outcome->complete();
}

void TagSaving::report_save(const BatchOutcome &outcome, bool renames, bool report_success)
{
    const int saved = outcome.done;
    const int failed = int(outcome.errors.size());
    // Failures take precedence and produce a warning listing the first errors. A cancellation
    // without failures produces an informational note. A success popup appears only when
    // report_success is set. The status line is set in every case.
    if (failed > 0) {
        QString summary =
            vellora::tr("Succeeded: %1  Failed: %2", "成功: %1 曲　失敗: %2 曲").arg(saved).arg(failed);
        if (outcome.cancelled)
            summary += vellora::tr("  Cancelled", "　キャンセル済み");
        window_.dialogs().warn(
            &window_, vellora::tr("Some Tags Could Not Be Saved", "一部のタグを保存できませんでした"),
            summary + u"\n\n"_s + first_report_lines(outcome.errors));
    } else if (outcome.cancelled) {
        window_.dialogs().inform(
            &window_, vellora::tr("Tag Save Cancelled", "タグ保存を中断しました"),
            vellora::tr("Saved %1 before cancellation.", "中断するまでに %1を保存しました。")
                .arg(tracks(saved)));
    } else if (report_success) {
        const QString text =
            (renames ? vellora::tr("Saved tags and filenames for %1.", "%1のタグとファイル名を保存しました。")
                     : vellora::tr("Saved tags for %1. Automatic filename changes are off.",
                                   "%1のタグを保存しました。ファイル名の自動変更は行っていません。"))
                .arg(tracks(saved));
        window_.dialogs().inform(&window_, vellora::tr("Save Complete!", "保存が完了しました！"), text);
    }
    // complete() picks the status text. For example, 8 saved and 2 failed shows "8 succeeded, 2
    // failed".
    if (outcome.complete())
        window_.show_status(vellora::tr("Saved tags for %1.", "%1のタグを保存しました。").arg(tracks(saved)),
                            7000);
    else
        window_.show_status(
            vellora::tr("Tag save result: %1 succeeded, %2 failed", "タグ保存結果: 成功 %1 曲、失敗 %2 曲")
                .arg(saved)
                .arg(failed),
            7000);
}

void TagSaving::sync_saved_track_across_playlists(const Track &track, const QString &previous_path)
{
    const QString previous = normalized_playlist_path(previous_path);
    const QString current = normalized_playlist_path(track.path);
    // Because both sides are case-folded, a rename that only changes letter case leaves
    // path_changed false, and such entries are left as they are.
    const bool path_changed = previous != current;
    // Only a CUE record gets a key and a replacement entry. For any other record, only the path
    // rewriting below applies.
    const std::optional<CueKey> cue_key =
        track.is_cue_track() ? std::optional<CueKey>(cue_playlist_key(track)) : std::nullopt;
    const Json cue_entry = track.is_cue_track() ? track.to_playlist_entry() : Json();

    // A new map is built and swapped in at the end, so store().playlists is never modified while
    // it is being iterated.
    OrderedMap<Json> updated;
    for (const auto &[name, entries] : window_.store().playlists) {
        Json rebuilt = Json::array();
        for (const Json &entry : entries) {
            // A string entry is a bare path. It is replaced by the new path only when it names the
            // file's old location.
            if (entry.is_string()) {
                const bool follows = path_changed && normalized_playlist_path(
                                                         to_qstring(entry.get<std::string>())) == previous;
                rebuilt.push_back(follows ? Json(track.path.toStdString()) : entry);
                continue;
            }
            Json copy = entry;
            if (cue_key) {
                try {
                    const Track stored = Track::from_dict(copy);
                    // A matching CUE entry is replaced whole by the record's current entry, so its
                    // saved tags come along as well as its path.
                    if (stored.is_cue_track() && cue_playlist_key(stored) == *cue_key) {
                        rebuilt.push_back(cue_entry);
                        continue;
                    }
                } catch (const std::exception &) {
                    // An entry that is no record stays as it is.
                }
            }
            // An object entry naming the old file gets the new path. Its filename field is updated
            // only if the entry already had one.
            if (path_changed && copy.is_object() && copy.contains("path") && copy["path"].is_string() &&
                normalized_playlist_path(to_qstring(copy["path"].get<std::string>())) == previous) {
                copy["path"] = track.path.toStdString();
                if (copy.contains("filename"))
                    copy["filename"] = last_path_component(track.path).toStdString();
            }
            rebuilt.push_back(copy);
        }
        updated.set(name, rebuilt);
    }
    window_.store().playlists = std::move(updated);
}

} // namespace vellora
