#pragma once

#include "ui/tagging/text_list_settings_dialog.h"

namespace vellora {

// Edits the genre suggestions offered while typing a genre, in suggestion order.
class GenreSettingsDialog : public TextListSettingsDialog
{
    Q_OBJECT

public:
    GenreSettingsDialog(const QStringList &genres, Dialogs &dialogs, QWidget *parent = nullptr);

    QStringList genres() const { return items(); }
};

} // namespace vellora
