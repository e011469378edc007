#pragma once
// The output devices of the exclusive host API (WASAPI on Windows, ALSA elsewhere).

#include <QString>

#include <vector>

namespace vellora {

struct ExclusiveOutputDevice
{
    int index = -1;       // PortAudio device index
    QString name;         // the device's name, or "Device <index>"
    int channels = 0;     // maximum output channels
    int default_rate = 0; // default sample rate, whole Hz
};

// Every PortAudio device with an output channel whose host API's name contains the exclusive host
// API's name, in PortAudio's order. Scans the devices afresh when no stream is open. Any PortAudio
// error gives an empty list.
std::vector<ExclusiveOutputDevice> wasapi_output_devices();

} // namespace vellora
