#include "core/file_ops.h"

#include "core/errors.h"

#include <QFileInfo>
#include <QRandomGenerator>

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

// A name beside `path` that nothing uses yet, ending in `suffix` and a random part.
QString unused_sibling(const QString &path, const QString &suffix)
{
    for (;;) {
        const QString candidate =
            path + suffix + QString::number(QRandomGenerator::global()->generate64(), 36);
        if (GetFileAttributesW(wide(candidate).c_str()) == INVALID_FILE_ATTRIBUTES)
            return candidate;
    }
}
} // namespace

std::error_code last_os_error()
{
    return {int(GetLastError()), std::system_category()};
}

bool is_os_lock_code(const std::error_code &code)
{
    if (code.category() == std::system_category())
        return code.value() == ERROR_ACCESS_DENIED || code.value() == ERROR_SHARING_VIOLATION ||
               code.value() == ERROR_LOCK_VIOLATION || code.value() == ERROR_UNABLE_TO_REMOVE_REPLACED;
    if (code.category() == std::generic_category())
        return is_errno_lock_code(code.value());
    return false;
}

void ensure_writable(const QString &path)
{
    // The sharing TagLib asks for: a handle held elsewhere without sharing gives
    // ERROR_SHARING_VIOLATION, which the edit workflow treats as a lock.
    const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

std::error_code access_error(const QString &path)
{
    if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return {};
    return {int(GetLastError()), std::system_category()};
}

std::vector<UndecodableEntry> undecodable_names(const QString &)
{
    return {};
}

bool is_regular_file(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

QString create_sibling_copy(const QString &original, WorkingCopyHold *hold)
{
    // CopyFileEx clones the blocks where the volume can (ReFS) and copies the attributes.
    for (int attempt = 0;; ++attempt) {
        const QString copy = unused_sibling(original, QStringLiteral(".vlr-save-"));
        if (CopyFileExW(wide(original).c_str(), wide(copy).c_str(), nullptr, nullptr, nullptr,
                        COPY_FILE_FAIL_IF_EXISTS)) {
            if (hold)
                hold->hold(copy);
            return copy;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS && attempt < 16)
            continue;
        DeleteFileW(wide(copy).c_str()); // a copy cut short by a full disk
        throw FileSystemError(std::error_code(int(error), std::system_category()), original);
    }
}

void WorkingCopyHold::hold(const QString &path)
{
    release();
    // Shares everything, deletion included, so that the save's own replace still works; a clean-up
    // asks for the file alone and so is refused while this handle is open.
    const HANDLE handle =
        CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        handle_ = reinterpret_cast<std::intptr_t>(handle);
}

void WorkingCopyHold::adopt(std::intptr_t handle)
{
    release();
    handle_ = handle;
}

void WorkingCopyHold::release()
{
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

bool remove_unheld_working_copy(const QString &path)
{
    // Opening without sharing fails while any other handle is open; deleted when this one closes.
    const HANDLE handle = CreateFileW(
        wide(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

void replace_with_copy(const QString &replacement, const QString &target)
{
    // ReplaceFile keeps the target's identity, attributes, security and creation time. With a backup
    // name the original is never lost: on failure it is either untouched or under that name.
    const QString backup = unused_sibling(target, QStringLiteral(".vlr-old-"));
    if (ReplaceFileW(wide(target).c_str(), wide(replacement).c_str(), wide(backup).c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
        DeleteFileW(wide(backup).c_str());
        return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        MoveFileExW(wide(backup).c_str(), wide(target).c_str(), MOVEFILE_REPLACE_EXISTING);
    throw FileSystemError(std::error_code(int(error), std::system_category()), target);
}

} // namespace vellora
