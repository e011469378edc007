// M3U playlists: any bytes give a list of paths or the encoding error, nothing else.
#include "core/errors.h"
#include "core/m3u.h"

#include <QDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        vellora::parse_m3u_paths(bytes, QDir::tempPath());
    } catch (const vellora::UserError &) {
    }
    return 0;
}
