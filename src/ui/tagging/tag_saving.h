#pragma once

#include "core/track.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vellora {

struct BatchOutcome;
class MainWindow;

// Saving tags into their files for the window: the selected rows or any rows as one batch, renamed
// by the chosen file-name pattern, with the outcome reported and the stored playlists following
// the saved records.
class TagSaving
{
public:
    explicit TagSaving(MainWindow &window);

    // Replaces the function that writes one record into its file (save_track_tags by default);
    // tests put a failing file system in front of it.
    using Saver = std::function<QString(Track &)>;
    void set_tag_saver(Saver saver) { saver_ = std::move(saver); }
    // Writes one record into its file once, with the saver, and tells the tag cache.
    QString save_track_file(Track &track);

    // The selected rows, or else the unsaved rows shown.
    void save_selected_tags();
    // Saves the records of the rows into their files as one batch (see TrackBatch). The outcome
    // (true when every file was saved) when the batch finished inside the call; nothing while it
    // waits for a locked file. `then` is told the outcome either way, when it is known.
    // `report_success` false: a save on the way out (closing, updating) tells only of failures.
    std::optional<bool> save_tag_rows(const QList<int> &rows, bool report_success = true,
                                      std::function<void(bool saved)> then = {});
    // Every stored playlist's entry of the record's file (or CUE track) follows its saved state.
    void sync_saved_track_across_playlists(const Track &track, const QString &previous_path);

private:
    void report_save(const BatchOutcome &outcome, bool renames, bool report_success);

    MainWindow &window_;
    Saver saver_;
};

} // namespace vellora
