#include "updater/platform.h"

#include <QDir>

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
    if (!handle)
        return false;
    CloseHandle(handle);
    return true;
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
    return result > 32;
}

} // namespace vellora::updater::platform
