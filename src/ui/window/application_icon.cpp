/*
 * Resolves the bundled icon file through resource_path and returns a null icon when no file exists
 * there.
 */
#include "ui/window/application_icon.h"

#include "core/resources.h"

#include <QFileInfo>

namespace vellora {

QIcon application_icon()
{
    const QString path = resource_path(QStringLiteral("assets/vellora_icon.png"));
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

} // namespace vellora
