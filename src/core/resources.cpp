#include "core/resources.h"

#include <QCoreApplication>
#include <QDir>

namespace vellora {

QString resource_base()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString resource_path(const QString &relative)
{
    return QDir(resource_base()).filePath(relative);
}

} // namespace vellora
