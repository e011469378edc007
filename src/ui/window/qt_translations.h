#pragma once

#include <QString>

namespace vellora {

// Qt's own texts (the standard buttons "OK", "Cancel", "Yes", "No", the file and colour dialogs)
// in the display language: Qt's translations for it replace those of the language before.
// English needs none. Returns whether a translation is in place for a language other than English.
bool install_qt_translations(const QString &language);

} // namespace vellora
