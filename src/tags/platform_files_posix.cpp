#include "core/file_ops.h"
#include "tags/platform_files.h"

#include <QFile>

#include <unistd.h>

namespace vellora {

NativeFileName::NativeFileName(const QString &path) : native_(QFile::encodeName(path).toStdString()) {}

NativeFileName::operator TagLib::FileName() const
{
    return native_.c_str();
}

std::FILE *open_native_file(const QString &path, bool writable)
{
    return std::fopen(QFile::encodeName(path).constData(), writable ? "r+be" : "rbe");
}

int truncate_native_file(std::FILE *file, long length)
{
    return std::fflush(file) != 0 ? -1 : ::ftruncate(fileno(file), off_t(length));
}

int sync_native_file(std::FILE *file)
{
    return std::fflush(file) != 0 ? -1 : ::fsync(fileno(file));
}

} // namespace vellora
