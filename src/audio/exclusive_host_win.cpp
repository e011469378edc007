// sndfile.h declares sf_wchar_open only when this is defined before it is first included.
#include <windows.h>
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1

#include "audio/exclusive_host.h"

#include <pa_win_wasapi.h>
#include <portaudio.h>

namespace vellora::exclusive_host {

const char *api_name()
{
    return "WASAPI";
}

bool is_wasapi()
{
    return true;
}

struct StreamInfo::Data
{
    PaWasapiStreamInfo info{};
};

StreamInfo::StreamInfo() : data_(std::make_unique<Data>())
{
    data_->info.size = sizeof(PaWasapiStreamInfo);
    data_->info.hostApiType = paWASAPI;
    data_->info.version = 1;
    // Exclusive access in exactly the format asked for; no automatic conversion.
    data_->info.flags = paWinWasapiExclusive | paWinWasapiExplicitSampleFormat;
}

StreamInfo::~StreamInfo() = default;

void *StreamInfo::get() const
{
    return &data_->info;
}

SoundFile open_sound_file(const QString &path, SF_INFO *info)
{
    return SoundFile(sf_wchar_open(reinterpret_cast<LPCWSTR>(path.utf16()), SFM_READ, info));
}

} // namespace vellora::exclusive_host
