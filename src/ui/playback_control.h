#pragma once

#include "core/track.h"

namespace vellora {

// What the rest of the window needs of playback: stop it (which also releases every open audio
// file), let go of the players' files before a retry, know which row is playing and show a track
// in the now-playing panel. The playback controller implements it; this default has nothing to
// play.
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
};

} // namespace vellora
