/*
 * Tests of the main window's Edit Mode. They cover leaving it, which writes the tags of dirty rows
 * to their files; failures and cancellation, which keep it on; Cancel Editing, which restores
 * unsaved edits; locked files, which are tried again from a timer; undo, which is routed by mode;
 * and multi-cell edits, each counted as one change. EditModeTest adds small helpers to
 * WindowFixture: a cell edit through the model, a lookup of the mode button, and a tag saver that
 * reports the first saves as locked. Each test drives the window through editing(), tag_saving()
 * and model(). It then checks the status bar, the recorded dialog notices and the tags read back
 * from disk. The last test checks how is_probable_file_lock_error classifies errors, including
 * nested ones.
 */
#include "core/errors.h"
#include "core/playlist_model.h"
#include "support/fixtures.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"
#include "ui/file_lock.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/tag_saving.h"
#include "ui/window/main_window.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <utility>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Fixture whose helpers act on the fixture's window; `attempts` is shared between lock_first_saves
// and the test bodies.
class EditModeTest : public WindowFixture
{
protected:
    // Writes through the model with EditRole, as a committed cell edit would, and returns
    // setData's result; column_for_key's result is dereferenced directly, so `key` must name an
    // existing column.
    bool edit(int row, const char *key, const QString &value)
    {
        PlaylistModel &model = window->model();
        return model.setData(model.index(row, *model.column_for_key(QString::fromUtf8(key))), value,
                             Qt::EditRole);
    }
    // Finds the Edit Mode toggle by object name; tests call click() on the result directly, so the
    // button must exist.
    QPushButton *edit_button() const
    {
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->objectName() == u"editModeButton")
                return button;
        }
        return nullptr;
    }
    // Returns the shared record, not a copy of it, so a test can keep it and compare identity
    // after rows move.
    TrackPtr row(int index) const { return window->model().tracks()[index]; }
    // The first `locked` saves find their file locked by another program (EBUSY); later ones write
    // it. `attempts` counts every try.
    void lock_first_saves(int locked)
    {
        attempts = 0;
        window->tag_saving().set_tag_saver([this, locked](Track &track) -> QString {
            // With locked = 2, calls 1 and 2 throw EBUSY and call 3 writes the file, leaving
            // attempts at 3; the saver stays installed for the rest of the test.
            if (++attempts <= locked)
                throw FileSystemError(std::error_code(EBUSY, std::generic_category()), track.path);
            return save_track_tags(track);
        });
    }
    // Read by tests after the save finishes; reset by each lock_first_saves call.
    int attempts = 0;
};

// Only row 1 is edited, so only its file may be written and the notice counts one track.
TEST_F(EditModeTest, LeavingSavesExactlyTheDirtyRows)
{
    add({"01.mp3", "02.mp3", "03.mp3"});
    edit_button()->click();
    ASSERT_TRUE(window->edit_mode());
    EXPECT_TRUE(window->table().editing_enabled());
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Edit Mode enabled. Playback has stopped.");
    EXPECT_TRUE(edit(1, "title", u"夜明け"_s));
    EXPECT_TRUE(edit(1, "artist", u"歌手"_s));
    // Snapshot of row 0's file taken before leaving, to prove the save did not rewrite an
    // untouched file.
    const QByteArray untouched = read_bytes(row(0)->path);

    edit_button()->click();
    EXPECT_FALSE(window->edit_mode());
    EXPECT_EQ(dialogs->notices,
              QStringList{u"Save Complete!: Saved tags for 1 track. Automatic filename changes are off."_s});
    EXPECT_EQ(read_bytes(row(0)->path), untouched);
    const Track back = from_path(row(1)->path);
    EXPECT_EQ(back.title, u"夜明け");
    EXPECT_EQ(back.artist, u"歌手");
    EXPECT_EQ(back.track_number, u"02"); // an empty track number takes the row's number

    // Entering and leaving again with nothing dirty must show no notice, only the closing status
    // message.
    dialogs->notices.clear();
    edit_button()->click();
    edit_button()->click();
    EXPECT_TRUE(dialogs->notices.isEmpty()); // nothing dirty, nothing shown
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Edit Mode closed. Double-click a track to play it.");
}

// One of two saves fails (read-only file system), so leaving is refused: the button stays checked,
// the failed row stays dirty and the saved row does not.
TEST_F(EditModeTest, AFailingFileKeepsEditMode)
{
    add({"01.mp3", "02.mp3"});
    window->tag_saving().set_tag_saver([](Track &track) -> QString {
        if (track.filename == u"02.mp3")
            throw FileSystemError(std::error_code(EROFS, std::generic_category()), track.path);
        return save_track_tags(track);
    });
    // Enters Edit Mode without the button; the click below is the attempt to leave.
    window->editing().set_enabled(true);
    edit(0, "title", u"A"_s);
    edit(1, "title", u"B"_s);
    edit_button()->click();
    EXPECT_TRUE(window->edit_mode());
    EXPECT_TRUE(edit_button()->isChecked());
    EXPECT_EQ(edit_button()->text(), u"Finish Editing");
    ASSERT_EQ(dialogs->notices.size(), 1);
    // Only the prefix is compared, since the error text after the file name comes from the thrown
    // error.
    EXPECT_TRUE(dialogs->notices[0].startsWith(
        u"Some Tags Could Not Be Saved: Succeeded: 1  Failed: 1\n\n02.mp3: "_s))
        << dialogs->notices[0].toStdString();
    EXPECT_EQ(window->statusBar()->currentMessage(),
              u"Edit Mode remains enabled because saving did not complete.");
    EXPECT_EQ(window->model().dirty_rows(), QSet<int>{1});
}

// Row 0 is saved before cancelling, row 1 is only edited, and row 2 arrives and is edited while
// Edit Mode is on; Cancel must restore rows 1 and 2 to their arrival titles and keep row 0's saved
// title in the record and the file.
TEST_F(EditModeTest, CancelRestoresOnlyWhatWasNotSaved)
{
    add({"01.mp3", "02.mp3"});
    window->editing().set_enabled(true);
    edit(0, "title", u"Saved"_s);
    edit(1, "title", u"Unsaved"_s);
    // Selects one cell of row 0 so that save_selected_tags writes only that row.
    window->table().selectionModel()->select(window->model().index(0, 1), QItemSelectionModel::Select);
    window->tag_saving().save_selected_tags();
    // A track added during Edit Mode, whose edit must also be discarded by Cancel.
    window->add_paths({files.copy(u"media/plain.flac"_s, u"03.flac"_s)});
    edit(2, "title", u"Changed after arrival"_s);

    window->editing().cancel();
    EXPECT_FALSE(window->edit_mode());
    EXPECT_EQ(row(0)->title, u"Saved");
    EXPECT_EQ(row(1)->title, u"02");
    EXPECT_EQ(row(2)->title, u"03");
    EXPECT_EQ(from_path(row(0)->path).title, u"Saved");
    EXPECT_EQ(window->statusBar()->currentMessage(),
              u"Discarded unsaved edits and returned to playback mode.");
}

// A cell editor still open when a command starts is committed first, with no event loop run for
// it: leaving Edit Mode writes its text, Cancel Editing and Undo take it back like any edit.
TEST_F(EditModeTest, AnOpenCellEditorIsCommittedBeforeEachCommand)
{
    // Per command: the title expected in the record and in the file afterwards, and whether Edit
    // Mode is still on.
    const struct
    {
        const char *name;
        std::function<void(MainWindow &)> command;
        const char *record_title, *file_title;
        bool edit_mode_after;
    } cases[] = {
        {"leave Edit Mode", [](MainWindow &w) { w.editing().set_enabled(false); }, "Typed", "Typed", false},
        {"Cancel Editing", [](MainWindow &w) { w.editing().cancel(); }, "01", "01", false},
        {"Undo", [](MainWindow &w) { w.editing().undo(); }, "01", "01", true},
    };
    add({"01.mp3"});
    // Every case starts from a record titled "01", with Edit Mode entered anew.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window->editing().set_enabled(true);
        SpreadsheetTableView &table = window->table();
        const QModelIndex cell = window->model().index(0, *window->model().column_for_key(u"title"_s));
        table.setCurrentIndex(cell);
        // Opens the editor and types without committing; the text reaches the record only if the
        // command commits it.
        table.edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(table.indexWidget(cell));
        ASSERT_TRUE(editor);
        editor->setText(u"Typed"_s);

        // Called directly with no event processing, so any commit has to happen inside the command
        // itself.
        c.command(*window);
        EXPECT_FALSE(table.indexWidget(cell)); // the editor is closed
        EXPECT_EQ(row(0)->title, QString::fromUtf8(c.record_title));
        EXPECT_EQ(from_path(row(0)->path).title, QString::fromUtf8(c.file_title));
        EXPECT_EQ(window->edit_mode(), c.edit_mode_after);
        // Leaves Edit Mode so the next case starts clean; when a case left "Typed", the reset
        // below writes "01" back to record and file.
        window->editing().set_enabled(false);
        if (row(0)->title != u"01") { // back to the file as it came, for the next case
            window->editing().set_enabled(true);
            edit(0, "title", u"01"_s);
            window->editing().set_enabled(false);
        }
    }
}

// The save runs events between files (its progress dialog); a row removed meanwhile does not make
// it save the wrong record, skip one, or number one by a row it no longer has.
// The second file is locked at first; while the save waits to try it again, the first row goes.
// Each record is written with the row it has when it is written, and its own dirty mark is cleared.
TEST_F(EditModeTest, ASaveFollowsItsRecordsWhenRowsGoMeanwhile)
{
    // Rows 1 and 2 are dirty; row 0 is not and is removed while the save is pending.
    add({"01.mp3", "02.mp3", "03.mp3"});
    window->editing().set_enabled(true);
    edit(1, "title", u"Second"_s);
    edit(2, "title", u"Third"_s);
    const TrackPtr second = row(1), third = row(2);
    const QByteArray first_file = read_bytes(row(0)->path);
    bool locked = true;
    // The first call throws EBUSY so the save waits to retry, and a zero-delay timer removes row 0
    // during that wait; later calls write normally.
    window->tag_saving().set_tag_saver([&](Track &track) -> QString {
        if (std::exchange(locked, false)) {
            QTimer::singleShot(0, window.get(), [&] { window->model().remove_rows({0}); });
            throw FileSystemError(std::error_code(EBUSY, std::generic_category()), track.path);
        }
        return save_track_tags(track);
    });

    window->editing().set_enabled(false);
    // The retries run from the event loop, so the test waits up to five seconds for Edit Mode to
    // end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->edit_mode(); }, 5000));
    ASSERT_EQ(window->model().rowCount(), 2);
    // The kept pointers show that the remaining rows are the same records, now one row higher.
    EXPECT_EQ(row(0), second);
    EXPECT_EQ(row(1), third);
    const Track second_file = from_path(second->path), third_file = from_path(third->path);
    EXPECT_EQ(second_file.title, u"Second");
    EXPECT_EQ(third_file.title, u"Third");
    EXPECT_EQ(second_file.track_number, u"01"); // the rows they have now
    EXPECT_EQ(third_file.track_number, u"02");
    // Both dirty marks cleared even though each record's row index changed during the save.
    EXPECT_TRUE(window->model().dirty_rows().empty());
    // Read by path because row 0 no longer exists; its file must be left as it was.
    EXPECT_EQ(read_bytes(files.path(u"01.mp3"_s)), first_file);
}

// Choosing the "track_title" pattern turns automatic renaming on; saving then numbers the track by
// its row and renames its file and the lyrics file beside it.
TEST_F(EditModeTest, TrackNumbersAndRenamesFollowThePattern)
{
    add({"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"});
    // Lyrics file sharing e.mp3's base name, expected to be renamed along with it.
    write_bytes(files.path(u"e.lrc"_s), "[00:01.00]la");
    // Triggers the menu action whose data names the pattern, as a user choice would.
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->data().toString() == u"track_title")
            action->trigger();
    }
    EXPECT_EQ(window->filename_pattern(), u"track_title");
    EXPECT_EQ(settings.value(u"tags/auto_rename_files"_s).toString(), u"true");
    window->editing().set_enabled(true);
    edit(4, "title", u"Song"_s);
    window->editing().set_enabled(false);
    // Row index 4 is the fifth row, so the number is "05" and the name built from the pattern is
    // "05_Song.mp3".
    EXPECT_EQ(row(4)->track_number, u"05");
    EXPECT_EQ(row(4)->filename, u"05_Song.mp3");
    EXPECT_TRUE(QFile::exists(files.path(u"05_Song.mp3"_s)));
    EXPECT_TRUE(QFile::exists(files.path(u"05_Song.lrc"_s)));
    EXPECT_EQ(from_path(files.path(u"05_Song.mp3"_s)).track_number, u"05");
}

// Two locked tries then success make three attempts; a lock that never clears stops after four
// attempts with a notice; a non-lock error gets one attempt.
TEST_F(EditModeTest, LockedFilesAreRetried)
{
    add({"01.mp3"});
    lock_first_saves(2);
    window->editing().set_enabled(true);
    edit(0, "title", u"Retried"_s);
    window->editing().set_enabled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->edit_mode(); }, 5000));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(from_path(row(0)->path).title, u"Retried");

    attempts = 0;
    window->tag_saving().set_tag_saver([&](Track &track) -> QString {
        ++attempts;
        // EACCES counts as a probable lock (see FileLockTest), so this error is retried.
        throw FileSystemError(std::error_code(EACCES, std::generic_category()), track.path);
    });
    window->editing().set_enabled(true);
    edit(0, "title", u"Never"_s);
    window->editing().set_enabled(false);
    // Waits for the fourth attempt and the failure notice, then idles long enough for a fifth try
    // to show up if one were scheduled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return attempts == 4 && !dialogs->notices.isEmpty(); }, 5000));
    QTest::qWait(400); // no fifth try follows
    EXPECT_EQ(attempts, 4);
    // The save never completed, so Edit Mode stays on.
    EXPECT_TRUE(window->edit_mode());
    EXPECT_TRUE(dialogs->notices.last().endsWith(u"01.mp3: Permission denied"_s))
        << dialogs->notices.last().toStdString();

    attempts = 0;
    window->tag_saving().set_tag_saver([&](Track &) -> QString {
        ++attempts;
        // TagError is not treated as a lock, so this save is not tried again.
        throw TagError(u"Saving tags to .wma is not supported."_s);
    });
    window->tag_saving().save_selected_tags();
    EXPECT_EQ(attempts, 1); // not a lock: no retry
}

// The wait before a locked file is tried again is a timer: leaving Edit Mode returns at once, runs
// no events on its way (a nested event loop would run the posted one) and sleeps for nothing; the
// retries and the end of Edit Mode follow from the event loop.
TEST_F(EditModeTest, ALockedFileIsRetriedFromATimerWithoutRunningEvents)
{
    add({"01.mp3"});
    lock_first_saves(2);
    window->editing().set_enabled(true);
    edit(0, "title", u"Later"_s);
    bool posted_event_ran = false;
    // Posted before leaving; it can only run if leaving processes events.
    QTimer::singleShot(0, window.get(), [&] { posted_event_ran = true; });

    window->editing().set_enabled(false);
    // Right after the call, only the first, locked attempt has run; the save is still pending, so
    // Edit Mode is on and no notice is shown yet.
    EXPECT_FALSE(posted_event_ran);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(window->edit_mode());
    EXPECT_TRUE(dialogs->notices.isEmpty());

    // Once the event loop runs, the posted callback fires and the two retries finish the save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->edit_mode(); }, 5000));
    EXPECT_TRUE(posted_event_ran);
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(from_path(row(0)->path).title, u"Later");
    EXPECT_EQ(dialogs->notices,
              QStringList{u"Save Complete!: Saved tags for 1 track. Automatic filename changes are off."_s});
    EXPECT_TRUE(window->model().dirty_rows().isEmpty());
}

// Closing with unsaved edits and "Save" while a file is locked: the window stays open until the
// file is written, then closes by itself.
TEST_F(EditModeTest, ACloseThatWaitsForALockedFileClosesOnceSaved)
{
    add({"01.mp3"});
    // Only the first save is locked, so the second attempt writes the file.
    lock_first_saves(1);
    window->show();
    window->editing().set_enabled(true);
    edit(0, "title", u"Closing"_s);
    dialogs->choices.enqueue(0); // Save

    // The close is refused while the save waits for the locked file; the window closes itself
    // after the retry succeeds.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
    EXPECT_EQ(attempts, 2);
    EXPECT_FALSE(window->edit_mode());
    EXPECT_EQ(from_path(row(0)->path).title, u"Closing");
}

// A CUE track and a plain file that appear in a second playlist and in the playback queue must
// pick up a new title and a rename there too, without the CUE image being rewritten.
TEST_F(EditModeTest, SavedTracksStayInStepAcrossPlaylists)
{
    files.copy(u"formats/Album.flac"_s, u"disc/Album.flac"_s);
    files.copy(u"formats/album_utf8bom.cue"_s, u"disc/album.cue"_s);
    // The folder with the image and CUE sheet fills rows 0 to 2, so x.mp3 becomes row 3.
    window->add_paths({files.path(u"disc"_s)});
    add({"x.mp3"});
    // "Other" holds the CUE track as an entry object and x.mp3 as a bare path string; both forms
    // must be updated.
    window->store().playlists.set(u"Other"_s, Json::array({window->model().tracks()[1]->to_playlist_entry(),
                                                           files.path(u"x.mp3"_s).toStdString()}));
    const QByteArray image = read_bytes(files.path(u"disc/Album.flac"_s));

    window->editing().set_enabled(true);
    edit(1, "title", u"新しい二曲目"_s);
    edit(3, "filename", u"renamed.mp3"_s);
    window->editing().set_enabled(false);
    EXPECT_FALSE(window->edit_mode());
    EXPECT_EQ(read_bytes(files.path(u"disc/Album.flac"_s)), image); // CUE tracks write no audio file
    const Json &other = *window->store().playlists.find(u"Other");
    EXPECT_EQ(other[0]["title"], "新しい二曲目");
    // The bare path entry is replaced by the renamed file's resolved path.
    EXPECT_EQ(other[1], resolved_path(files.path(u"renamed.mp3"_s)).toStdString());
    const Json &queue = *window->store().playlists.find(PLAYBACK_QUEUE);
    EXPECT_EQ(queue[1]["title"], "新しい二曲目");
}

// The progress dialog is cancelled during the third of five saves; that file still finishes, the
// last two stay dirty and Edit Mode stays on.
TEST_F(EditModeTest, CancellingTheProgressStopsAfterTheCurrentFile)
{
    add({"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"});
    int saves = 0;
    window->tag_saving().set_tag_saver([&](Track &track) -> QString {
        // Looks up the progress dialog while the save is running, since the dialog exists only
        // then.
        if (++saves == 3) {
            if (auto *progress = window->findChild<QProgressDialog *>())
                progress->cancel();
        }
        return save_track_tags(track);
    });
    window->editing().set_enabled(true);
    for (int i = 0; i < 5; ++i)
        edit(i, "title", u"T%1"_s.arg(i));
    window->editing().set_enabled(false);
    EXPECT_EQ(saves, 3);
    EXPECT_TRUE(window->edit_mode());
    EXPECT_EQ(dialogs->notices.last(), u"Tag Save Cancelled: Saved 3 tracks before cancellation.");
    // Rows 3 and 4 are the two files not reached before cancellation.
    EXPECT_EQ(window->model().dirty_rows(), (QSet<int>{3, 4}));
}

// Outside Edit Mode, undo reverts playlist changes such as row removal; inside it, undo reverts
// cell edits and reports how many steps remain.
TEST_F(EditModeTest, UndoRoutesByMode)
{
    add({"1.mp3", "2.mp3"});
    window->editing().undo();
    EXPECT_EQ(window->statusBar()->currentMessage(), u"There are no playlist changes to undo.");
    window->remove_rows({0});
    window->editing().undo();
    EXPECT_EQ(window->model().rowCount(), 2);
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Undid the last playlist change.");

    window->editing().set_enabled(true);
    window->editing().undo();
    EXPECT_EQ(window->statusBar()->currentMessage(), u"There are no edits to undo.");
    // Three edits make three undo steps: one undo leaves 2, a second leaves 1 and brings the title
    // back to "x".
    edit(0, "title", u"x"_s);
    edit(0, "title", u"y"_s);
    edit(0, "title", u"z"_s);
    window->editing().undo();
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Undid the last edit. 2 undo steps remain.");
    window->editing().undo();
    EXPECT_EQ(row(0)->title, u"x");
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Undid the last edit. 1 undo step remains.");
}

// A fill, a paste and a Delete over many cells are one change each for the window: one store
// save, one undo step, and the cells changed as writing them one by one would.
TEST_F(EditModeTest, EditsOverManyCellsSaveTheStoreOnce)
{
    constexpr int rows = 60;
    std::vector<TrackPtr> tracks;
    for (int i = 0; i < rows; ++i)
        tracks.push_back(std::make_shared<Track>(files.path(u"%1.mp3"_s.arg(i)), u"%1.mp3"_s.arg(i)));
    PlaylistModel &model = window->model();
    SpreadsheetTableView &table = window->table();
    model.set_tracks(tracks);
    window->show();
    window->editing().set_enabled(true, false);
    const int title = *model.column_for_key(u"title"_s);
    const auto titles = [&] {
        QStringList result;
        for (const TrackPtr &track : model.tracks())
            result << track->title;
        return result;
    };
    const auto numbered = [](const QString &prefix) {
        QStringList result;
        for (int i = 0; i < rows; ++i)
            result << prefix + QString::number(i);
        return result;
    };
    // The store saves that `action` leads to, counted once the save it scheduled has run.
    const auto saves_after = [&](const std::function<void()> &action) {
        // Saving the playlist first and then reading save_count measures only the saves the action
        // causes.
        window->save_active_playlist();
        const int before = window->store().save_count();
        table.setCurrentIndex(model.index(0, title));
        // Selects the whole title column, rows 0 to 59, with the current cell on row 0.
        table.selectionModel()->select(QItemSelection(model.index(0, title), model.index(rows - 1, title)),
                                       QItemSelectionModel::ClearAndSelect);
        action();
        // Waits for the save the action scheduled; the returned difference must be exactly one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->store().save_count() > before; }, 5000))
            << "no save";
        return window->store().save_count() - before;
    };

    edit(0, "title", u"Filled"_s);
    // Ctrl+Return fills the selection with the current cell's value, "Filled".
    EXPECT_EQ(saves_after([&] { QTest::keyClick(&table, Qt::Key_Return, Qt::ControlModifier); }), 1);
    EXPECT_EQ(titles(), QStringList(rows, u"Filled"_s));

    // Sixty lines, P0 to P59, pasted one per selected row.
    QApplication::clipboard()->setText(numbered(u"P"_s).join(u'\n'));
    EXPECT_EQ(saves_after([&] { QTest::keyClick(&table, Qt::Key_V, Qt::ControlModifier); }), 1);
    EXPECT_EQ(titles(), numbered(u"P"_s));

    EXPECT_EQ(saves_after([&] { QTest::keyClick(&table, Qt::Key_Delete); }), 1);
    EXPECT_EQ(titles(), QStringList(rows, QString()));
    // Clearing the titles makes all 60 rows dirty.
    EXPECT_EQ(model.dirty_rows().size(), rows);

    EXPECT_EQ(saves_after([&] { window->editing().undo(); }), 1);
    EXPECT_EQ(titles(), numbered(u"P"_s));
    EXPECT_EQ(saves_after([&] { window->editing().undo(); }), 1);
    EXPECT_EQ(titles(), QStringList(rows, u"Filled"_s));
    // The two undos removed the Delete and the paste, so only the first edit and the fill remain
    // as steps.
    EXPECT_EQ(model.undo_count(), 2); // the first edit, then the fill
}

// Lock errors are recognised from errno codes (EACCES, EBUSY), from messages about a file used by
// another process (in English or Japanese), and from an error nested inside a TagError; ENOENT and
// an unsupported-format TagError are not locks.
TEST(FileLockTest, RecognisesLocksThroughTheChain)
{
    const auto code = [](int value, const std::error_category &category) {
        return FileSystemError(std::error_code(value, category), u"/x"_s);
    };
    EXPECT_TRUE(is_probable_file_lock_error(code(EACCES, std::generic_category())));
    EXPECT_TRUE(is_probable_file_lock_error(code(EBUSY, std::generic_category())));
    EXPECT_FALSE(is_probable_file_lock_error(code(ENOENT, std::generic_category())));
    EXPECT_FALSE(is_probable_file_lock_error(TagError(u"Saving tags to .wma is not supported."_s)));
    EXPECT_TRUE(is_probable_file_lock_error(
        UserError(u"The process cannot access the file because it is being used by another process."_s)));
    EXPECT_TRUE(is_probable_file_lock_error(UserError(u"別のプロセスが使用中です"_s)));
    // ETXTBSY is thrown inside a TagError through throw_with_nested, so it is recognised only by
    // looking through the nested chain.
    try {
        try {
            throw code(ETXTBSY, std::generic_category());
        } catch (...) {
            std::throw_with_nested(TagError(u"The tags could not be saved to the file."_s));
        }
    } catch (const std::exception &outer) {
        EXPECT_TRUE(is_probable_file_lock_error(outer));
    }
}

} // namespace
