#pragma once

#include "update/update_package.h"

#include <QString>
#include <QStringList>

namespace vellora {

// The installer beside the running executable ("VelloraUpdater.exe" on Windows).
QString installed_updater_path();
bool updater_is_available();

// One argument quoted by the Microsoft C runtime's rules, and a whole command line of them.
QString quote_windows_argument(const QString &argument);
QString windows_command_line(const QStringList &arguments);

// Copies the installer to a fresh temporary name and starts it detached with the package, the
// installation folder, this process's id and the installed version. Throws UpdatePackageError.
void launch_update_installer(const UpdatePackageInfo &package, const QString &installed_version);

} // namespace vellora
