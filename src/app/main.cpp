#include "core/file_ops.h"
#include "core/settings_keys.h"
#include "ui/window/application_icon.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"

#include "vellora_version.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Answered before any window system is touched, so that it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts(VELLORA_VERSION_TEXT);
        return 0;
    }
    vellora::report_file_size_limit_as_error();
    vellora::set_application_identity();
    vellora::migrate_legacy_settings();

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    vellora::install_application_style_sheet(app, QStringLiteral("dark"));
    QApplication::setWindowIcon(vellora::application_icon());

    // Files and folders named on the command line (the desktop's "Open With") are added to the
    // active playlist once the window is up; the playlist is then read before the window shows, so
    // that they join it after its tracks. Without them the window shows at once and a large active
    // playlist loads behind a progress dialog.
    QStringList paths;
    for (const QString &argument : QApplication::arguments().mid(1))
        paths << QFileInfo(argument).absoluteFilePath();
    const auto startup_load = paths.isEmpty() ? vellora::MainWindow::StartupLoad::WhenEventLoopRuns
                                              : vellora::MainWindow::StartupLoad::DuringConstruction;
    vellora::MainWindow window(nullptr, nullptr, startup_load);
    window.show();
    if (!paths.isEmpty())
        QTimer::singleShot(0, &window, [&window, paths] { window.add_paths(paths); });
    return app.exec();
}
