#include "core/file_ops.h"
#include "core/settings_keys.h"
#include "ui/window/application_icon.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    vellora::report_file_size_limit_as_error();
    vellora::set_application_identity();
    vellora::migrate_legacy_settings();

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    vellora::install_application_style_sheet(app, QStringLiteral("dark"));
    QApplication::setWindowIcon(vellora::application_icon());

    // The window shows at once; a large active playlist then loads behind a progress dialog.
    vellora::MainWindow window(nullptr, nullptr, vellora::MainWindow::StartupLoad::WhenEventLoopRuns);
    window.show();
    return app.exec();
}
