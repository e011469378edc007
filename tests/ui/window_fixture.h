#pragma once
// A real main window over private settings and a private application-data folder, with dialogs
// answered from a script.

#include "core/i18n.h"
#include "support/fixtures.h"
#include "ui/scripted_dialogs.h"
#include "ui/tagging/edit_mode.h"
#include "ui/window/main_window.h"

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

    // Adds copies of the plain MP3 fixture under the given names to the active playlist.
    void add(std::initializer_list<const char *> names)
    {
        QStringList paths;
        for (const char *name : names)
            paths << files.copy(QStringLiteral("media/plain.mp3"), QString::fromUtf8(name));
        window->add_paths(paths);
    }

    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    FixtureCopies files;
    std::unique_ptr<MainWindow> window;
    ScriptedDialogs *dialogs = nullptr;
};

} // namespace vellora::test
