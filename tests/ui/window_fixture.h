#pragma once
// A real main window over private settings and a private application-data folder, with dialogs
// answered from a script.

#include "core/i18n.h"
#include "support/fixtures.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>

namespace vellora::test {

class WindowFixture : public ::testing::Test
{
protected:
    WindowFixture()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Kestrelwood Consulting"));
        QCoreApplication::setApplicationName(QStringLiteral("Vellora"));
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        set_language(QStringLiteral("en"));
        qApp->setProperty("velloraTheme", QVariant());
        window = std::make_unique<MainWindow>(&settings);
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        window->set_dialogs(std::move(scripted));
    }
    ~WindowFixture() override { set_language(QStringLiteral("en")); }

    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    FixtureCopies files;
    std::unique_ptr<MainWindow> window;
    ScriptedDialogs *dialogs = nullptr;
};

} // namespace vellora::test
