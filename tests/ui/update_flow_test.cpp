// The user's path through an update from the window: a real package is verified, the question is
// asked, a stand-in installer (a script at the updater's path that records its command line) is
// started from its temporary copy, and the window closes; every failure is shown and leaves the
// window open.
#include "core/playlist_model.h"
#include "support/update_packages.h"
#include "tags/tag_reader.h"
#include "ui/window/main_window.h"
#include "ui/window/update_flow.h"
#include "ui/window_fixture.h"
#include "update/updater_launch.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class UpdateFlowTest : public WindowFixture
{
protected:
    // Before the window is built: it decides once, at build, whether the update action is enabled.
    static void SetUpTestSuite()
    {
        temporary_ = new QTemporaryDir();
        qputenv("TMPDIR", temporary_->path().toUtf8()); // the installer copies land in our own folder
        record_ = temporary_->filePath(u"command_line.txt"_s);
        write_stand_in(true);
    }
    static void TearDownTestSuite()
    {
        QFile::remove(installed_updater_path());
        delete temporary_;
    }

    // The stand-in writes its own path and its arguments, one a line.
    static void write_stand_in(bool executable)
    {
        QFile script(installed_updater_path());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record_.toUtf8() + ".part'\nmv '" +
                     record_.toUtf8() + ".part' '" + record_.toUtf8() + "'\n");
        script.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        script.setPermissions(permissions);
    }

    QStringList installer_copies() const
    {
        return QDir(temporary_->filePath(u"VelloraUpdater"_s)).entryList(QDir::Files);
    }
    QAction *apply_update_action() const
    {
        for (QAction *action : window->findChildren<QAction *>()) {
            if (action->text() == u"Apply Update Package…")
                return action;
        }
        return nullptr;
    }

    static inline QTemporaryDir *temporary_ = nullptr;
    static inline QString record_;
};

TEST_F(UpdateFlowTest, StartsTheInstallerAndCloses)
{
    QFile::remove(record_);
    PackageRecipe recipe;
    recipe.files.push_back({u"big.bin"_s, QByteArray(3 * 1048576 / 2, 'x')});
    const QString package = recipe.write(files.path(u"Vellora 1.1.0 update.zip"_s));
    dialogs->open_files.enqueue({package});
    dialogs->answers.enqueue(true);
    window->show();

    QAction *action = apply_update_action();
    ASSERT_TRUE(action);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();

    ASSERT_EQ(dialogs->notices.size(), 1);
    EXPECT_EQ(dialogs->notices[0],
              u"Apply Update: Update Vellora from 1.0.0 to 1.1.0?\n\n3 files (1.5 MB) will be "
              "replaced. The application will close.\nA backup will be kept in your local "
              "application data.");
    EXPECT_EQ(window->statusBar()->currentMessage(), u"The updater has started. Closing Vellora…");
    EXPECT_TRUE(window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 2000); // closed 100 ms later

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record_), 5000);
    const QStringList recorded = QString::fromUtf8(read_bytes(record_)).split(u'\n', Qt::SkipEmptyParts);
    const QStringList copies = installer_copies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QRegularExpression(u"^VelloraUpdater-[0-9a-f]{32}$"_s).match(copies[0]).hasMatch())
        << copies[0].toStdString();
    const QString application_folder =
        QFileInfo(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()).absolutePath();
    EXPECT_EQ(recorded,
              (QStringList{temporary_->filePath(u"VelloraUpdater/"_s + copies[0]), u"--patch"_s,
                           QFileInfo(package).absoluteFilePath(), u"--install-dir"_s, application_folder,
                           u"--wait-pid"_s, QString::number(QCoreApplication::applicationPid()),
                           u"--current-version"_s, u"1.0.0"_s}));
    // The folder remembers where update packages come from.
    EXPECT_EQ(settings.value(u"folders/update"_s).toString(), files.dir.path());
}

TEST_F(UpdateFlowTest, EveryStopLeavesTheWindowOpen)
{
    PackageRecipe older;
    older.from_version = u"0.9.0"_s;
    const QString good = PackageRecipe().write(files.path(u"good.zip"_s));
    const struct
    {
        QString package;
        bool answer;
        bool executable; // a stand-in that can run; missing altogether when the notice says so
        QString notice;  // the last box shown; the question when the user says No
    } cases[] = {
        {older.write(files.path(u"older.zip"_s)), true, true,
         u"Invalid Update: This package updates version 0.9.0, but the installed version is 1.0.0."_s},
        {good, false, true, u"Apply Update: Update Vellora from 1.0.0 to 1.1.0?"_s},
        {good, true, false, u"Update Error: The updater could not be started.\n\n"_s},
        {good, true, false,
         u"Update Error: The updater is available only in the packaged Windows edition."_s},
    };
    window->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        write_stand_in(c.executable);
        if (c.notice.contains(u"only in the packaged"_s))
            QFile::remove(installed_updater_path());
        const QStringList copies_before = installer_copies();
        dialogs->answers.enqueue(c.answer);
        EXPECT_FALSE(window->update_flow().apply_update_package_file(c.package));
        ASSERT_FALSE(dialogs->notices.isEmpty());
        EXPECT_TRUE(dialogs->notices.last().startsWith(c.notice)) << dialogs->notices.last().toStdString();
        if (c.notice.endsWith(u"\n\n"_s)) {
            EXPECT_GT(dialogs->notices.last().size(), c.notice.size()); // the system's reason follows
        }
        dialogs->notices.clear();
        dialogs->answers.clear();
        EXPECT_EQ(installer_copies(), copies_before); // nothing started, no copy left behind
        QTest::qWait(200);
        EXPECT_TRUE(window->isVisible());
    }
    write_stand_in(true);
}

// Unsaved tag edits are settled before the installer starts: Cancel leaves everything as it was and
// starts nothing; Save writes them, then the installer starts and the window closes.
TEST_F(UpdateFlowTest, UnsavedEditsAreSettledBeforeTheInstallerStarts)
{
    write_stand_in(true);
    const QString package = PackageRecipe().write(files.path(u"good.zip"_s));
    add({"song.mp3"});
    window->show();
    window->editing().set_enabled(true);
    const QModelIndex title = window->model().index(0, *window->model().column_for_key(u"title"_s));
    ASSERT_TRUE(window->model().setData(title, u"Edited"_s));
    ASSERT_EQ(window->model().dirty_rows().size(), 1);

    QFile::remove(record_);
    const QStringList copies_before = installer_copies();
    dialogs->answers.enqueue(true);
    dialogs->choices.enqueue(-1); // Cancel
    EXPECT_FALSE(window->update_flow().apply_update_package_file(package));
    EXPECT_EQ(installer_copies(), copies_before);
    EXPECT_TRUE(window->edit_mode());
    EXPECT_EQ(window->model().dirty_rows().size(), 1);
    QTest::qWait(200);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(record_));

    dialogs->answers.enqueue(true);
    dialogs->choices.enqueue(0); // Save
    EXPECT_TRUE(window->update_flow().apply_update_package_file(package));
    EXPECT_EQ(from_path(files.path(u"song.mp3"_s)).title, u"Edited");
    EXPECT_FALSE(dialogs->notices.join(u"\n"_s).contains(u"Save Complete"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record_), 5000);
}

} // namespace
