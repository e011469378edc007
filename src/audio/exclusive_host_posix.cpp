#include "audio/exclusive_host.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace vellora::exclusive_host {

const char *api_name()
{
    return "ALSA";
}

bool is_wasapi()
{
    return false;
}

// ALSA has no exclusive flag: a hardware device is exclusive by nature and a plug-in device takes
// the format it is given.
struct StreamInfo::Data
{
};

StreamInfo::StreamInfo() = default;
StreamInfo::~StreamInfo() = default;

void *StreamInfo::get() const
{
    return nullptr;
}

SoundFile open_sound_file(const QString &path, SF_INFO *info)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    SoundFile file(sf_open_fd(fd, SFM_READ, info, SF_TRUE));
    if (!file)
        ::close(fd);
    return file;
}

} // namespace vellora::exclusive_host
