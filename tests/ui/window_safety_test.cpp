// What the window does so that nothing is lost: unsaved edits are not thrown away by closing, and a
// damaged playlist file is reported once at start with where it was kept.
#include "core/playlist_model.h"
#include "support/fixtures.h"
#include "tags/tag_reader.h"
#include "ui/window/main_window.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class CloseWithEditsTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        path = files.copy(u"media/plain.mp3"_s, u"song.mp3"_s);
        window->add_paths({path});
        window->editing().set_enabled(true);
        PlaylistModel &model = window->model();
        ASSERT_TRUE(
            model.setData(model.index(0, *model.column_for_key(u"title"_s)), u"Edited"_s, Qt::EditRole));
        before = read_bytes(path);
    }
    QString question() const
    {
        return u"Unsaved Changes: The tag edits of 1 track have not been saved. Save them before closing?"_s;
    }
    QString path;
    QByteArray before;
};

TEST_F(CloseWithEditsTest, CancelKeepsTheWindowAndTheEditsThenSaveWritesThem)
{
    dialogs->choices.enqueue(-1); // Cancel
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs->notices, QStringList{question()});
    EXPECT_EQ(dialogs->choice_labels, QList<QStringList>{(QStringList{u"Save"_s, u"Discard"_s})});
    EXPECT_TRUE(window->edit_mode());
    EXPECT_EQ(window->model().tracks()[0]->title, u"Edited");
    EXPECT_EQ(read_bytes(path), before);

    dialogs->notices.clear();
    dialogs->choices.enqueue(0); // Save
    EXPECT_TRUE(window->close());
    // The window closes after the save without one more box to answer.
    EXPECT_EQ(dialogs->notices, QStringList{question()});
    EXPECT_EQ(from_path(path).title, u"Edited");
}

TEST_F(CloseWithEditsTest, DiscardClosesWithTheFileAndTheStoredPlaylistUntouched)
{
    dialogs->choices.enqueue(1); // Discard
    EXPECT_TRUE(window->close());
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_EQ(window->model().tracks()[0]->title, u"song"); // back to the file's own value
}

TEST_F(WindowFixture, ADamagedPlaylistFileIsReportedOnceAtStart)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    const QByteArray damaged = R"({"version": 2, "playlists": {"Kept": ["/a.mp3"], "Cut": ["/b.mp3", "/c)";
    write_bytes(QDir(folder).filePath(u"playlists.json"_s), damaged);

    MainWindow restarted(&settings);
    auto scripted = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *answers = scripted.get();
    restarted.set_dialogs(std::move(scripted));
    QApplication::processEvents();

    ASSERT_EQ(answers->notices.size(), 1);
    const QString notice = answers->notices[0];
    EXPECT_TRUE(notice.startsWith(u"Playlists Damaged: The playlist file could not be read completely:"_s))
        << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(u"2 playlists could be read from it."_s)) << notice.toStdString();
    const QStringList kept = QDir(folder).entryList({u"playlists.damaged-*.json"_s});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(notice.contains(QDir(folder).filePath(kept[0])));
    EXPECT_EQ(read_bytes(QDir(folder).filePath(kept[0])), damaged);
    EXPECT_TRUE(restarted.store().playlists.contains(u"Kept"_s));

    QApplication::processEvents();
    EXPECT_EQ(answers->notices.size(), 1);
}

// At a real start (the queue loads once the event loop runs, behind its progress dialog) the
// warning comes after the loading, never over it, and the window goes on with what was read.
TEST_F(WindowFixture, ADamagedStoreAtStartWarnsAfterTheQueueHasLoaded)
{
    const QString song = files.copy(u"media/id3v24.mp3"_s, u"song.mp3"_s);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    window.reset();
    QDir().mkpath(folder);
    QByteArray queue;
    for (int i = 0; i < 4000; ++i)
        queue += (i ? ", \"" : "\"") + (i % 2 ? song : files.path(u"gone %1.mp3"_s.arg(i))).toUtf8() + "\"";
    write_bytes(QDir(folder).filePath(u"playlists.json"_s), "{\"version\": 2, \"playlists\": {\"" +
                                                                PLAYBACK_QUEUE.toUtf8() + "\": [" + queue +
                                                                "], \"Cut\": [\"/b.mp3\", \"/c");

    MainWindow started(&settings, nullptr, MainWindow::StartupLoad::WhenEventLoopRuns);
    auto scripted = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *answers = scripted.get();
    started.set_dialogs(std::move(scripted));
    started.show();
    int rows_at_warning = -1;
    bool progress_at_warning = true;
    answers->on_notice = [&] {
        rows_at_warning = started.model().rowCount();
        progress_at_warning = false;
        for (QProgressDialog *progress : started.findChildren<QProgressDialog *>())
            progress_at_warning = progress_at_warning || progress->isVisible();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers->notices.isEmpty(); }, 20000));
    QApplication::processEvents();
    EXPECT_EQ(answers->notices.size(), 1);
    EXPECT_TRUE(answers->notices[0].startsWith(u"Playlists Damaged:"_s));
    EXPECT_FALSE(progress_at_warning);
    // The whole queue is in the table before the box: the readable half, and the entries whose file
    // is gone kept as missing rows.
    EXPECT_EQ(rows_at_warning, 4000);
    EXPECT_EQ(started.model().rowCount(), 4000);
    EXPECT_TRUE(started.store().playlists.contains(u"Cut"_s));
}

} // namespace
