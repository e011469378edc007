#pragma once

#include <QString>

namespace vellora {

// The folder that holds the delivered "assets" folder: the program's own folder when "assets" lies
// beside it, else the installed data folder (share/vellora beside bin/ on Linux).
QString resource_base();

// A delivered data file: the relative path joined to the resource base.
QString resource_path(const QString &relative);

} // namespace vellora
