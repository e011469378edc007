#pragma once

#include "ui/tagging/text_list_settings_dialog.h"

namespace vellora {

// Edits the title suffixes offered by the title-suffix command: at most 20, in dropdown order.
class TitleSuffixSettingsDialog : public TextListSettingsDialog
{
    Q_OBJECT

public:
    TitleSuffixSettingsDialog(const QStringList &suffixes, Dialogs &dialogs, QWidget *parent = nullptr);

    QStringList suffixes() const { return items(); }
};

} // namespace vellora
