// The About dialog and the background-image options it leads to.
#include "core/settings_keys.h"
#include "ui/window/about_dialog.h"
#include "ui/window/background_image_options.h"
#include "ui/window/main_window.h"

#include <QFileInfo>

namespace vellora {

// Built anew at each call from the current settings, canvas, dialogs and store directory; its
// status messages reach the window's status bar through show_status.
BackgroundImageOptions MainWindow::background_image_options()
{
    QStringList legacy_folders;
    // The folder of each legacy path is passed, not the path itself, so two legacy files in one
    // folder give that folder twice.
    for (const QString &legacy : store_->legacy_paths())
        legacy_folders << QFileInfo(legacy).absolutePath();
    return BackgroundImageOptions(*settings_, *canvas_, dialogs(), store_->directory(), legacy_folders,
                                  [this](const QString &text, int timeout) { show_status(text, timeout); });
}

void MainWindow::show_about_dialog()
{
    AboutDialog dialog(QString::fromLatin1(APPLICATION_VERSION), this);
    // The dialog is the connection's context and lives on the stack until exec returns, so the
    // lambda's reference to it cannot outlast it.
    connect(&dialog, &AboutDialog::secretActivated, &dialog,
            [this, &dialog] { background_image_options().show_background_image_options(&dialog); });
    dialog.exec();
}

} // namespace vellora
