/*
 * Implements the platform calls with the Win32 and shell APIs. It provides message boxes, a
 * process handle test, the shell's administrator check, and relaunch through the "runas" verb,
 * which brings up the elevation prompt.
 */
#include "updater/platform.h"

#include <QDir>

#include <cerrno>
// windows.h first: the shell headers use its definitions.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

namespace vellora::updater::platform {

void show_message(const QString &text, bool error)
{
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.utf16()), L"Vellora Update",
                MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

bool process_exists(qint64 pid)
{
    const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // A process that cannot be opened, including for lack of access, counts as gone.
    if (!handle)
        return false;
    CloseHandle(handle);
    return true;
}

bool sync_file(const QString &path)
{
    // FlushFileBuffers needs a handle with write access; the share flags let the file stay open
    // elsewhere meanwhile.
    const HANDLE handle = CreateFileW(
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool synced = FlushFileBuffers(handle) != FALSE;
    CloseHandle(handle);
    if (!synced)
        errno = EIO;
    return synced;
}

bool is_administrator()
{
    return IsUserAnAdmin() != FALSE;
}

bool relaunch_elevated(const QString &executable, const QString &parameters)
{
    const std::wstring file = QDir::toNativeSeparators(executable).toStdWString();
    const std::wstring arguments = parameters.toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"runas", file.c_str(), arguments.c_str(), nullptr, SW_HIDE));
    // ShellExecuteW reports success with a value above 32; 32 or less is an error code.
    return result > 32;
}

} // namespace vellora::updater::platform
