#pragma once
// The platform side of the exclusive engine: which PortAudio host API carries exclusive output
// (WASAPI on Windows, ALSA elsewhere), the host-specific stream information that asks it for
// exclusive access in an explicit sample format, and opening files with the platform's path form.

#include "audio/sound_file.h"

#include <QString>

#include <sndfile.h>

#include <memory>

namespace vellora::exclusive_host {

// The host API's name as PortAudio spells it in upper case: "WASAPI" or "ALSA".
const char *api_name();
bool is_wasapi();

// Host-specific stream information for exclusive output in an explicit sample format, without
// automatic conversion. get() is the pointer for PaStreamParameters::hostApiSpecificStreamInfo
// (null where the host needs none).
class StreamInfo
{
public:
    StreamInfo();
    ~StreamInfo();
    StreamInfo(const StreamInfo &) = delete;
    StreamInfo &operator=(const StreamInfo &) = delete;
    void *get() const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// Opens an audio file for reading with libsndfile (wide-character path on Windows). On POSIX the
// kernel is also told that the file will be read sequentially, which widens its read-ahead.
SoundFile open_sound_file(const QString &path, SF_INFO *info);

} // namespace vellora::exclusive_host
