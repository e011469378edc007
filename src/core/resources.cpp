#include "core/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef VELLORA_DATA_FROM_BIN
#define VELLORA_DATA_FROM_BIN "."
#endif

namespace vellora {

QString resource_base()
{
    const QString program_dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // Beside the program in the build tree and on Windows; in the data folder (share/vellora on
    // Linux) of an installed layout.
    const QString installed =
        QDir::cleanPath(QDir(program_dir).filePath(QStringLiteral(VELLORA_DATA_FROM_BIN)));
    for (const QString &base : {program_dir, installed}) {
        if (QFileInfo(QDir(base).filePath(QStringLiteral("assets"))).isDir())
            return base;
    }
    return program_dir;
}

QString resource_path(const QString &relative)
{
    return QDir(resource_base()).filePath(relative);
}

} // namespace vellora
