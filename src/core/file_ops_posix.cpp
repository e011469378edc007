#include "core/file_ops.h"

#include "core/errors.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {
[[noreturn]] void throw_errno(const QString &path)
{
    throw FileSystemError(std::error_code(errno, std::generic_category()), path);
}
} // namespace

std::error_code last_os_error()
{
    return {errno, std::generic_category()};
}

bool is_os_lock_code(const std::error_code &code)
{
    if (code.category() != std::system_category() && code.category() != std::generic_category())
        return false;
    switch (code.value()) {
    case EACCES:
    case EPERM:
    case EAGAIN:
    case EALREADY:
    case EINPROGRESS:
    case EBUSY:
    case ETXTBSY:
        return true;
    default:
        return code.value() == EWOULDBLOCK;
    }
}

void ensure_writable(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw_errno(path);
    ::close(fd);
}

void rename_file(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    // Never replace a file that appeared after the caller's check.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        throw_errno(from);
#endif
    if (::rename(source.constData(), target.constData()) != 0)
        throw_errno(from);
}

void replace_file(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw_errno(from);
}

bool path_exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace vellora
