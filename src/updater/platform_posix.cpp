/*
 * Implements the platform calls with POSIX. Messages go to the standard streams, a process is
 * probed with signal 0 and /proc, administrator means effective user id 0, and elevation always
 * fails.
 */
#include "updater/platform.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vellora::updater::platform {

void show_message(const QString &text, bool error)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), error ? stderr : stdout);
    std::fflush(error ? stderr : stdout);
}

bool process_exists(qint64 pid)
{
    // Any error other than ESRCH, such as EPERM for another user's process, still counts as the
    // process existing.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    // A process that has ended but not been reaped yet (a zombie) no longer runs.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        // The state letter follows the ") " after the command name; taking the last ')' copes with
        // names that contain one.
        if (close >= 0 && close + 2 < line.size() && line[close + 2] == 'Z')
            return false;
    }
    return true;
}

bool sync_file(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // errno is kept across close, which may overwrite it, because callers read it after a false
    // result.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool is_administrator()
{
    return ::geteuid() == 0;
}

bool relaunch_elevated(const QString &, const QString &)
{
    return false;
}

} // namespace vellora::updater::platform
