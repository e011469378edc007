/*
 * Reads the environment for what both platforms share: which install roots need administrator
 * rights, and where the local application data folder is.
 */
#include "updater/platform.h"

#include <QDir>

namespace vellora::updater::platform {

QStringList protected_roots()
{
    QStringList roots;
    for (const char *name : {"ProgramFiles", "ProgramFiles(x86)"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            roots << value;
    }
    return roots;
}

QString local_app_data()
{
    const QString value = qEnvironmentVariable("LOCALAPPDATA");
    return value.isEmpty() ? QDir(QDir::homePath()).filePath(QStringLiteral("AppData/Local")) : value;
}

} // namespace vellora::updater::platform
