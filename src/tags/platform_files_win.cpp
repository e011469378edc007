#include "core/file_ops.h"
#include "tags/platform_files.h"

#include <io.h>

namespace vellora {

NativeFileName::NativeFileName(const QString &path) : native_(QString(path).replace(u'/', u'\\').toStdWString()) {}

NativeFileName::operator TagLib::FileName() const
{
    return native_.c_str();
}

std::FILE *open_native_file(const QString &path, bool writable)
{
    return _wfopen(QString(path).replace(u'/', u'\\').toStdWString().c_str(), writable ? L"r+bN" : L"rbN");
}

int truncate_native_file(std::FILE *file, long length)
{
    if (std::fflush(file) != 0)
        return -1;
    const errno_t error = _chsize_s(_fileno(file), length);
    if (error != 0)
        errno = error;
    return error;
}

int sync_native_file(std::FILE *file)
{
    return std::fflush(file) != 0 ? -1 : _commit(_fileno(file));
}

} // namespace vellora
