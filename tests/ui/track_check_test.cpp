// The table against the files behind it across restarts: a missing drive costs no entry, a file
// changed by another program shows its new values in place, our own saves reach the tag cache.
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"
#include "ui/playback/playback_controller.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/table/track_check.h"
#include "ui/tagging/tag_saving.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QSignalSpy>
#include <QStatusBar>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Helpers that rebuild the window over the same settings, wait for the background check to finish,
// and read back rows, stored queue entries, status text and what a screen reader hears.
class TrackCheckTest : public WindowFixture
{
protected:
    // The old window is closed and destroyed before the next is built on the same settings, so the
    // new one starts the way the program would after a restart. Scripted dialogs are set again
    // because the new window has none of its own.
    void restart()
    {
        window->close();
        window.reset();
        window = std::make_unique<MainWindow>(&settings);
        window->set_dialogs(std::make_unique<ScriptedDialogs>());
    }
    void wait_for_check()
    {
        // The spy is attached before running() is asked, so a checkFinished emitted right after
        // the check is still caught. When no check runs it does not wait. processEvents then
        // delivers anything posted in the meantime.
        QSignalSpy finished(&window->track_check(), &TrackCheck::checkFinished);
        if (window->track_check().running()) {
            ASSERT_TRUE(finished.wait(10000));
        }
        QCoreApplication::processEvents();
    }
    // Searches the rows in order for an exact path match and returns -1 when no row holds it;
    // callers turn that into a failure with ASSERT_GE.
    int row_of(const QString &path) const
    {
        for (int row = 0; row < window->model().rowCount(); ++row) {
            if (window->model().tracks()[std::size_t(row)]->path == path)
                return row;
        }
        return -1;
    }
    // Reads the playback queue as it is stored in the playlist store, with each entry read as a
    // path string.
    QStringList stored_entries() const
    {
        QStringList paths;
        for (const Json &entry : *window->store().playlists.find(PLAYBACK_QUEUE))
            paths << to_qstring(entry.get<std::string>());
        return paths;
    }
    QString status() const { return window->statusBar()->currentMessage(); }
    // What a screen reader gets from a missing row's cell, in both languages.
    void expect_spoken_missing(int row, const QString &path)
    {
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&window->table());
        ASSERT_TRUE(table && table->tableInterface());
        // The language is set before each cell is asked, so the name and description are checked
        // as retranslated. The name must begin with the cell's own displayed value.
        for (const QString &language : {u"en"_s, u"ja"_s}) {
            set_language(language);
            QAccessibleInterface *cell = table->tableInterface()->cellAt(row, 1);
            ASSERT_TRUE(cell);
            const QString value = window->model().index(row, 1).data().toString();
            const QString name = cell->text(QAccessible::Name);
            const QString description = cell->text(QAccessible::Description);
            if (language == u"en") {
                EXPECT_EQ(name, value + u" (file not found)");
                EXPECT_EQ(description, u"File not found: "_s + QDir::toNativeSeparators(path));
            } else {
                EXPECT_EQ(name, value + u"（ファイルが見つかりません）");
                EXPECT_EQ(description, u"ファイルが見つかりません: "_s + QDir::toNativeSeparators(path));
            }
            // Another row must be spoken with its plain value: row 1 when the missing row is 0,
            // otherwise row 0. This shows the suffix belongs only to missing rows.
            EXPECT_EQ(table->tableInterface()->cellAt(row_of(path) == 0 ? 1 : 0, 1)->text(QAccessible::Name),
                      window->model().index(row_of(path) == 0 ? 1 : 0, 1).data().toString());
        }
        // English is restored so that later status checks in the test compare English text.
        set_language(u"en"_s);
    }
    // Changes the file itself, as another program would: it reads the file's current tags,
    // replaces only the title, and saves them back.
    void retitle(const QString &path, const QString &title)
    {
        Track track = from_path(path);
        track.title = title;
        save_track_tags(track);
    }
};

TEST_F(TrackCheckTest, AMissingFileKeepsItsEntryAcrossRestartsAndIsReadWhenItReturns)
{
    const QString kept = files.copy(u"media/id3v24.mp3"_s, u"drive/a.mp3"_s);
    const QString away = files.copy(u"media/id3v24.mp3"_s, u"drive/b.mp3"_s);
    window->add_paths({kept, away});
    ASSERT_EQ(window->model().rowCount(), 2);
    const QString elsewhere = files.path(u"unplugged.mp3"_s);
    // The first restart lets the window store both entries while the files are still present. The
    // rename comes after that, so only the following starts see a missing file.
    restart();
    ASSERT_TRUE(QFile::rename(away, elsewhere)); // the drive is gone while the program is closed

    // Starting twice, with a save in between, shows that an entry saved while its file is missing
    // survives into the next start unchanged.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        restart();
        wait_for_check();
        ASSERT_EQ(window->model().rowCount(), 2);
        const int row = row_of(away);
        ASSERT_GE(row, 0);
        const QModelIndex cell = window->model().index(row, 1);
        EXPECT_TRUE(cell.data(MISSING_ROLE).toBool());
        EXPECT_FALSE(window->model().index(row_of(kept), 1).data(MISSING_ROLE).toBool());
        EXPECT_TRUE(cell.data(Qt::ToolTipRole).toString().contains(QDir::toNativeSeparators(away)));
        if (start == 0)
            expect_spoken_missing(row, away);
        // Saving while the file is missing must still write both entries, in their original order.
        window->save_active_playlist();
        EXPECT_EQ(stored_entries(), (QStringList{kept, away}));
    }

    // Playing it says so and plays nothing (it is the last row).
    window->playback().play_row(row_of(away));
    EXPECT_TRUE(status().contains(u"b.mp3"_s)) << status().toStdString();
    EXPECT_EQ(window->playback().current_row(), -1);

    ASSERT_TRUE(QFile::rename(elsewhere, away)); // plugged in again, with other tags meanwhile
    // Retitling after the file returns leaves the cached tags for this path out of date; the check
    // must replace them with what the file holds now.
    retitle(away, u"Back Again"_s);
    restart();
    wait_for_check();
    const int row = row_of(away);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(window->model().index(row, 1).data(MISSING_ROLE).toBool());
    // Comparing the whole dictionary against a fresh read shows that every field came from the
    // file, not only the title.
    EXPECT_EQ(window->model().tracks()[std::size_t(row)]->to_dict(), from_path(away).to_dict());
}

TEST_F(TrackCheckTest, AFileComingBackWhileShownIsReadByReloadTags)
{
    const QString path = files.copy(u"media/id3v24.mp3"_s, u"song.mp3"_s);
    window->add_paths({path});
    const QString aside = files.path(u"aside.mp3"_s);
    restart();
    // The rename falls between two restarts: the first keeps the entry, the second finds its file
    // missing.
    QFile::rename(path, aside);
    restart();
    wait_for_check();
    ASSERT_TRUE(window->model().is_missing_row(0));
    QFile::rename(aside, path);
    // Reload Tags starts a new check without a restart, so the test waits for it again before
    // reading the row.
    window->track_check().reload_action()->trigger();
    wait_for_check();
    EXPECT_FALSE(window->model().is_missing_row(0));
    // The file still has the copied media's title, which shows the row was read again from disk.
    EXPECT_EQ(window->model().tracks()[0]->title, u"Original Title");
}

TEST_F(TrackCheckTest, FilesChangedWhileClosedAreUpdatedInPlaceKeepingSelectionAndEdits)
{
    QStringList paths;
    for (const QString &name : {u"1 one.mp3"_s, u"2 two.mp3"_s, u"3 three.mp3"_s})
        paths << files.copy(u"media/id3v24.mp3"_s, name);
    window->add_paths(paths);
    restart();
    // Two files change while the program is closed; the third will also get a user edit before the
    // check's results arrive.
    retitle(paths[1], u"Changed Outside"_s);
    retitle(paths[2], u"Also Changed"_s);

    restart(); // shown from the cache: the old values, until the check's results arrive
    PlaylistModel &model = window->model();
    // The shared pointer is kept so the test can prove the check changed this record rather than
    // replacing it.
    const TrackPtr second = model.tracks()[1];
    EXPECT_EQ(second->title, u"Original Title");
    const int title = *model.column_for_key(u"title"_s);
    window->table().selectRow(0);
    window->editing().set_enabled(true, false);
    // The edit lands before wait_for_check, so the check meets a row with unsaved changes.
    ASSERT_TRUE(model.setData(model.index(2, title), u"My Edit"_s));
    wait_for_check();

    EXPECT_EQ(model.tracks()[1], second); // the same record, changed in place
    EXPECT_EQ(second->title, u"Changed Outside");
    EXPECT_EQ(model.index(1, title).data().toString(), u"Changed Outside");
    EXPECT_EQ(model.tracks()[2]->title, u"My Edit"); // the user's edit wins
    // The status line names the third file, the one that has both an outside change and a user
    // edit.
    EXPECT_TRUE(status().contains(u"3 three.mp3"_s)) << status().toStdString();
    EXPECT_EQ(window->table().selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(window->table().selectionModel()->isRowSelected(0, {}));

    // Cancelling the edits goes back to the file's new state, not to what the cache showed.
    window->editing().cancel();
    EXPECT_EQ(model.tracks()[1]->title, u"Changed Outside");
}

TEST_F(TrackCheckTest, OurOwnSaveUpdatesTheCacheEntry)
{
    const QString path = files.copy(u"media/id3v24.mp3"_s, u"song.mp3"_s);
    window->add_paths({path});
    window->editing().set_enabled(true, false);
    PlaylistModel &model = window->model();
    ASSERT_TRUE(model.setData(model.index(0, *model.column_for_key(u"title"_s)), u"Saved Here"_s));
    // save_tag_rows gives an optional bool; true means the save of row 0 finished.
    ASSERT_EQ(window->tag_saving().save_tag_rows({0}), std::optional<bool>(true));
    // The path is taken from the record after the save, and the lookup uses the file's current
    // stamp, so only an entry written by this save can match.
    const QString saved = model.tracks()[0]->path;
    const std::optional<Track> cached = window->track_check().cache().find(saved, *file_stamp(saved));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->to_dict(), from_path(saved).to_dict());
    EXPECT_EQ(cached->title, u"Saved Here");
}

} // namespace
