#pragma once

#include <QString>

namespace vellora {

// The folder that holds the delivered "assets" folder: the program's own folder.
QString resource_base();

// A delivered data file: the relative path joined to the resource base.
QString resource_path(const QString &relative);

} // namespace vellora
