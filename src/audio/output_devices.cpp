/*
 * Lists the output devices the exclusive engine can use. It rescans PortAudio, then copies each
 * device with an output channel whose host API matches the exclusive host, keeping PortAudio's
 * index and order.
 */
#include "audio/output_devices.h"

#include "audio/exclusive_host.h"
#include "audio/portaudio_session.h"

#include <portaudio.h>

namespace vellora {

std::vector<ExclusiveOutputDevice> wasapi_output_devices()
{
    std::vector<ExclusiveOutputDevice> devices;
    if (portaudio_session::rescan() != paNoError)
        return devices;
    const PaDeviceIndex count = Pa_GetDeviceCount();
    // A negative count is PortAudio's error code, so it gives an empty list, as a failed rescan
    // does.
    if (count < 0)
        return devices;
    const QString host = QString::fromLatin1(exclusive_host::api_name());
    for (PaDeviceIndex index = 0; index < count; ++index) {
        const PaDeviceInfo *device = Pa_GetDeviceInfo(index);
        if (!device || device->maxOutputChannels < 1)
            continue;
        const PaHostApiInfo *api = Pa_GetHostApiInfo(device->hostApi);
        // Only the API's name is upper-cased before the substring test, so the host name matches
        // only in upper case.
        if (!api || !api->name || !QString::fromUtf8(api->name).toUpper().contains(host))
            continue;
        ExclusiveOutputDevice entry;
        entry.index = index;
        entry.name = device->name && *device->name ? QString::fromUtf8(device->name)
                                                   : QStringLiteral("Device %1").arg(index);
        entry.channels = device->maxOutputChannels;
        // Truncated, not rounded: 44099.9 Hz gives 44099.
        entry.default_rate = static_cast<int>(device->defaultSampleRate);
        devices.push_back(entry);
    }
    return devices;
}

} // namespace vellora
