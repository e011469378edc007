#pragma once
// PortAudio is initialised once for the process, on first use, because a scan of the devices takes a
// noticeable time (a fifth of a second with ALSA). A device list can ask for a fresh scan, which
// happens only while no stream is open (PortAudio's device indices stay valid as long as a stream
// uses them). Everything here runs on the GUI thread.

#include <portaudio.h>

namespace vellora::portaudio_session {

// Initialises PortAudio when it is not yet; the PortAudio error otherwise paNoError.
PaError ensure();
// Scans the devices again when no stream is open (otherwise keeps the current scan).
PaError rescan();
// Counts the streams that are open, so that a rescan never pulls devices from under them.
void stream_opened();
void stream_closed();

} // namespace vellora::portaudio_session
