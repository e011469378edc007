#include "core/file_ops.h"

#include "core/errors.h"

#include <cerrno>
#include <windows.h>

namespace vellora {

namespace {
std::wstring wide(const QString &path)
{
    return QString(path).replace(u'/', u'\\').toStdWString();
}
[[noreturn]] void throw_last_error(const QString &path)
{
    throw FileSystemError(std::error_code(int(GetLastError()), std::system_category()), path);
}
} // namespace

std::error_code last_os_error()
{
    return {int(GetLastError()), std::system_category()};
}

bool is_os_lock_code(const std::error_code &code)
{
    if (code.category() == std::system_category())
        return code.value() == ERROR_ACCESS_DENIED || code.value() == ERROR_SHARING_VIOLATION
               || code.value() == ERROR_LOCK_VIOLATION;
    if (code.category() == std::generic_category()) {
        switch (code.value()) {
        case EACCES: case EPERM: case EAGAIN: case EALREADY: case EINPROGRESS: case EBUSY: case ETXTBSY:
            return true;
        default:
            return code.value() == EWOULDBLOCK;
        }
    }
    return false;
}

void ensure_writable(const QString &path)
{
    // The sharing TagLib asks for: a handle held elsewhere without sharing gives
    // ERROR_SHARING_VIOLATION, which the edit workflow treats as a lock.
    const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw_last_error(path);
    CloseHandle(handle);
}

void rename_file(const QString &from, const QString &to)
{
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0))
        throw_last_error(from);
}

void replace_file(const QString &from, const QString &to)
{
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        throw_last_error(from);
}

bool path_exists(const QString &path)
{
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace vellora
