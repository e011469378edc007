#pragma once

#include <QIcon>

namespace vellora {

// The icon delivered as "assets/vellora_icon.png"; an empty icon when the file is missing.
QIcon application_icon();

} // namespace vellora
