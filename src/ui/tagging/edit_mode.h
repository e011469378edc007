#pragma once

#include "core/tag_schema.h"
#include "core/track.h"

#include <QString>

#include <functional>
#include <map>

namespace vellora {

class MainWindow;

// Edit Mode: switching it on and off (saving what is unsaved on the way out), the checkpoint of
// every record taken when it starts, Cancel Editing back to them, and Undo and Redo of cell edits
// (outside Edit Mode, Undo takes back playlist changes). The window shows the mode on its controls
// through the two functions it gives.
class EditMode
{
public:
    struct Controls
    {
        // The mode's switch (button and menu entry) shows `enabled`, nothing else changes.
        std::function<void(bool enabled)> show_switch;
        // Every control the mode enables or disables follows it.
        std::function<void(bool enabled)> apply;
    };
    EditMode(MainWindow &window, Controls controls);

    bool enabled() const { return enabled_; }
    // Leaving saves the unsaved rows first and stays in Edit Mode should that fail; `announce`
    // tells of the change in the status bar.
    void set_enabled(bool enabled, bool announce = true);
    // Discards the unsaved edits: every record returns to its checkpoint, and Edit Mode closes.
    void cancel();
    // Before the window closes in Edit Mode with unsaved edits: asks whether to save them, discard
    // them or stay. True when closing may go on.
    bool confirm_close();
    // In Edit Mode the last cell edit; otherwise the last playlist change.
    void undo();
    // Edit Mode only: re-applies the edit the last undo took back.
    void redo();
    void undo_playlist_operation();
    // Tells that a command needs Edit Mode.
    void show_required();

    // Rows added while editing get their checkpoints.
    void take_missing_checkpoints();
    // A record read again from its file: its checkpoint becomes the file's new state.
    void refresh_checkpoint(const TrackPtr &track);
    // A record just saved: in Edit Mode its checkpoint becomes its saved state.
    void checkpoint_saved_track(const TrackPtr &track);
    // A record whose file was renamed outside a save (Rename Now, its undo): the stored playlists
    // and its checkpoint follow the new path and name.
    void follow_renamed_track(const Track &track, const QString &previous_path);

private:
    void commit_open_editor();

    MainWindow &window_;
    Controls controls_;
    bool enabled_ = false;
    // A record (held, so that its address stays its own) and its state to return to.
    struct Checkpoint
    {
        TrackPtr track;
        Json state;
    };
    std::map<const Track *, Checkpoint> checkpoints_;
};

} // namespace vellora
