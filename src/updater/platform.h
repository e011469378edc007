#pragma once

#include <QString>
#include <QStringList>

// What the installer needs of the operating system. Windows: message boxes, process handles,
// the shell's administrator test and "runas" elevation. POSIX: the standard streams, kill(pid, 0),
// the effective user id; elevation is refused.
namespace vellora::updater::platform {

void show_message(const QString &text, bool error);
bool process_exists(qint64 pid);
bool is_administrator();
// Starts `executable` again with administrator rights; false when it was not started.
bool relaunch_elevated(const QString &executable, const QString &parameters);
// The roots whose installations need administrator rights (ProgramFiles, ProgramFiles(x86)).
QStringList protected_roots();
// LOCALAPPDATA, or the home folder followed by AppData/Local.
QString local_app_data();
// Puts a written file's data on the disk; false (errno set) when the system refuses.
bool sync_file(const QString &path);

} // namespace vellora::updater::platform
