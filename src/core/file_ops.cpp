#include "core/file_ops.h"

#include "core/errors.h"

#include <QFile>


namespace vellora {

namespace {
[[noreturn]] void throw_file_error(const QString &path)
{
    // QFile keeps no error code of its own; the system's is still the failure's right after it.
    std::error_code code = last_os_error();
    if (!code)
        code = std::make_error_code(std::errc::io_error);
    throw FileSystemError(code, path);
}
} // namespace

QByteArray read_file_bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw_file_error(path);
    return file.readAll();
}

void write_file_atomically(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw_file_error(temporary);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw_file_error(temporary);
    file.close();
    replace_file(temporary, path);
}

} // namespace vellora
