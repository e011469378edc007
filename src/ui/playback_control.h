#pragma once

namespace vellora {

// What the edit workflow needs of playback: stop it (which also releases every open audio file)
// and let go of the players' files before a retry. No playback engine exists in this build, so
// the default control has nothing to stop; an engine plugs in here.
class PlaybackControl
{
public:
    virtual ~PlaybackControl() = default;
    virtual void stop_playback() {}
    virtual void release_playback_sources() {}
};

} // namespace vellora
