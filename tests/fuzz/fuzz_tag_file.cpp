// Tag reading over damaged files: any bytes, under any supported extension, give a record and at
// most a picture, never a crash.
#include "tags/artwork.h"
#include "tags/tag_reader.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const extensions[] = {".mp3", ".flac", ".m4a", ".ogg", ".opus",
                                             ".wav", ".aiff", ".wma", ".ape"};
    if (size == 0)
        return 0;
    const QString path = QDir::tempPath() + QStringLiteral("/vellora-fuzz-%1").arg(::getpid()) +
                         QString::fromLatin1(extensions[data[0] % std::size(extensions)]);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    vellora::from_path(path);
    vellora::read_artwork(path);
    QFile::remove(path);
    return 0;
}
