#include "audio/portaudio_session.h"

namespace vellora::portaudio_session {

namespace {

bool g_initialised = false;
int g_open_streams = 0;

// Terminates PortAudio when the process ends (static destruction runs after every player is gone).
struct Terminator
{
    ~Terminator()
    {
        if (g_initialised)
            Pa_Terminate();
    }
} g_terminator;

} // namespace

PaError ensure()
{
    if (g_initialised)
        return paNoError;
    const PaError error = Pa_Initialize();
    g_initialised = error == paNoError;
    return error;
}

PaError rescan()
{
    if (!g_initialised)
        return ensure();
    if (g_open_streams > 0)
        return paNoError;
    Pa_Terminate();
    g_initialised = false;
    return ensure();
}

void stream_opened()
{
    ++g_open_streams;
}

void stream_closed()
{
    if (g_open_streams > 0)
        --g_open_streams;
}

} // namespace vellora::portaudio_session
