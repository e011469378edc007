#include "tags/platform_files.h"

#include "core/errors.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

NativeFileName::NativeFileName(const QString &path) : native_(QFile::encodeName(path).toStdString()) {}

NativeFileName::operator TagLib::FileName() const
{
    return native_.c_str();
}

void ensure_writable(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw FileSystemError(std::error_code(errno, std::generic_category()), path);
    ::close(fd);
}

void rename_file(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw FileSystemError(std::error_code(errno, std::generic_category()), from);
}

bool path_exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace vellora
