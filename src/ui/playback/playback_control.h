#pragma once

#include "core/track.h"

namespace vellora {

// What the rest of the window needs of playback: stop it (which also releases every open audio
// file), let go of the players' files before a retry, know which row is playing, show a track
// in the now-playing panel, and follow the playlist's changes. The playback controller implements
// it; this default has nothing to play.
class PlaybackControl
{
public:
    virtual ~PlaybackControl() = default;
    virtual void stop_playback() {}
    virtual void release_playback_sources() {}
    // Row of the current track in the table, or -1.
    virtual int current_row() const { return -1; }
    // Fills the now-playing panel with the track (no playback change).
    virtual void show_track(const TrackPtr &) {}
    // Forgets the current track and row (after a stop, when the playlist lost or replaced them).
    virtual void forget_current_track() {}
    // The playlist's tracks changed: finds the current row again by identity, stops a current
    // track that left the table while playing, and prepares the next track again.
    virtual void tracks_changed() {}
    // Writes the ratings held back while their files were playing, silently (the window closes).
    virtual void flush_pending_ratings() {}
};

} // namespace vellora
