/*
 * Platform-neutral file helpers built on the per-platform operations: reading a whole file,
 * writing through a ".tmp" sibling that then replaces the destination, clearing stale working
 * copies once per folder, and sorting errno values into lock codes. Failures become
 * FileSystemError carrying the system's error code.
 */
#include "core/file_ops.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <csignal>

namespace vellora {

namespace {
[[noreturn]] void throw_file_error(const QString &path)
{
    // QFile keeps no error code of its own; the system's is still the failure's right after it.
    std::error_code code = last_os_error();
    // A failure that left no system error still throws, as a generic I/O error.
    if (!code)
        code = std::make_error_code(std::errc::io_error);
    throw FileSystemError(code, path);
}
} // namespace

void remove_stale_working_copies(const QString &folder)
{
    static QMutex mutex;
    static QSet<QString> looked_at;
    const QString absolute = QDir(folder).absolutePath();
    {
        // The folder is marked before its scan, so a concurrent or later call for the same folder
        // returns at once, even if some removals fail.
        const QMutexLocker lock(&mutex);
        if (looked_at.contains(absolute))
            return;
        looked_at.insert(absolute);
    }
    // The working copies' names: ".NAME.vlr-save-RANDOM" (POSIX) or "NAME.vlr-save-RANDOM" (Windows).
    const QStringList names =
        QDir(absolute).entryList({QStringLiteral("*.vlr-save-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        remove_unheld_working_copy(QDir(absolute).filePath(name));
}

bool is_errno_lock_code(int value)
{
    switch (value) {
    case EACCES:
    case EPERM:
    case EAGAIN:
    case EALREADY:
    case EINPROGRESS:
    case EBUSY:
    case ETXTBSY:
        return true;
    default:
        // Tested here, not as a case label, because EWOULDBLOCK equals EAGAIN on many systems and
        // a duplicate label would not compile.
        return value == EWOULDBLOCK;
    }
}

void report_file_size_limit_as_error()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

QByteArray read_file_bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw_file_error(path);
    return file.readAll();
}

void write_file_atomically(const QString &path, const QByteArray &bytes)
{
    remove_stale_working_copies(QFileInfo(path).absolutePath());
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw_file_error(temporary);
    // A short write counts as a failure.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw_file_error(temporary);
    file.close();
    replace_file(temporary, path);
}

} // namespace vellora
