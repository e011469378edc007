/*
 * Drives the main window through language and theme switches, adding files and folders, deferred
 * and cancelled playlist loads, playlist create, rename, delete and copy, clearing with undo, M3U
 * export and import, spreadsheet copy, paste and delete, and rejection of a bad update package. It
 * also tests the marquee label's scrolling and the playlist list's drag-payload decoding on their
 * own. Each window test starts from the fixture's window, settings and scripted dialogs. The
 * dialogs hand out their queued answers, texts and file lists in the order the window asks for
 * them. Results are checked through the model, the playlist store, the settings, the status bar
 * and the recorded notices.
 */
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "support/fixtures.h"
#include "ui/table/column_reorder_header.h"
#include "ui/table/playlist_files.h"
#include "ui/table/playlist_list_widget.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/widgets/marquee_label.h"
#include "ui/window/main_window.h"
#include "ui/window/update_flow.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class WindowTest : public WindowFixture
{
protected:
    // The titles come back in the model's row order, so expected lists also check how tracks were
    // sorted.
    QStringList titles() const
    {
        QStringList result;
        for (const TrackPtr &track : window->model().tracks())
            result << track->title;
        return result;
    }
    QStringList list_texts() const
    {
        QStringList result;
        for (int i = 0; i < window->playlist_list().count(); ++i)
            result << window->playlist_list().item(i)->text();
        return result;
    }
    // Finds an action by its data rather than its text, so the same lookup works in either
    // language. Returns nullptr when no action matches.
    QAction *action_with_data(const QString &data) const
    {
        for (QAction *action : window->findChildren<QAction *>()) {
            if (action->data().toString() == data)
                return action;
        }
        return nullptr;
    }
};

TEST_F(WindowTest, LanguageSwitchRetranslatesInPlace)
{
    // The order box is taken as the first combo box the window owns. Shuffle is chosen before the
    // switch so the test can see that the choice is kept by its data while its text is
    // retranslated.
    auto *order = window->findChildren<QComboBox *>().first();
    order->setCurrentIndex(order->findData(u"shuffle"_s));
    EXPECT_EQ(window->windowTitle(), u"Vellora — Playback Queue");
    EXPECT_EQ(list_texts(), QStringList{u"Playback Queue"_s});

    action_with_data(u"ja"_s)->trigger();
    EXPECT_EQ(current_language(), u"ja");
    EXPECT_EQ(settings.value(u"ui/language"_s).toString(), u"ja");
    EXPECT_EQ(window->windowTitle(), u"Vellora — 再生キュー");
    EXPECT_EQ(list_texts(), QStringList{u"再生キュー"_s});
    EXPECT_EQ(order->currentText(), u"シャッフル再生");
    EXPECT_EQ(order->currentData().toString(), u"shuffle");
    EXPECT_EQ(action_with_data(u"track_title"_s)->statusTip(),
              u"タグ保存時に「Track番号_タイトル」へ変更します。");
    EXPECT_EQ(window->menuBar()->actions().first()->text(), u"ファイル(&F)");
    EXPECT_EQ(action_with_data(u"en"_s)->text(), u"English"); // language names stay
    EXPECT_EQ(window->statusBar()->currentMessage(), u"表示言語を日本語に変更しました。");
    EXPECT_EQ(window->model().headerData(1, Qt::Horizontal).toString(), u"タイトル");
}

TEST_F(WindowTest, ThemeSwitchInstallsTheSheetOnceAndRecoloursLinks)
{
    // Dark is the starting theme; its sheet is kept so the test can show that pink installs a
    // different one.
    const QString dark_sheet = qApp->styleSheet();
    EXPECT_EQ(qApp->property("velloraTheme").toString(), u"dark");
    action_with_data(u"pink"_s)->trigger();
    EXPECT_EQ(qApp->property("velloraTheme").toString(), u"pink");
    EXPECT_NE(qApp->styleSheet(), dark_sheet);
    EXPECT_TRUE(qApp->styleSheet().contains(u"#ff9bc8"_s));
    EXPECT_EQ(window->table().palette().color(QPalette::Link), QColor(u"#ff9bc8"_s));
    EXPECT_EQ(settings.value(u"appearance/theme"_s).toString(), u"pink");
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Theme changed to Pink.");

    qApp->setStyleSheet(u"/* marker */"_s); // applying the installed theme again does not reinstall
    // The theme name matches regardless of case. Since pink is already installed, the marker sheet
    // stays in place.
    window->apply_theme(u"PINK"_s);
    EXPECT_EQ(qApp->styleSheet(), u"/* marker */");
}

// A file whose tags cannot be read is still added, with what its path tells, and said so; a file
// that reads fine but has no tags is not reported.
TEST_F(WindowTest, AddingAFileThatCannotBeReadSaysSo)
{
    files.copy(u"media/plain.mp3"_s, u"drop/Fine.mp3"_s);
    // Text bytes under a FLAC name cannot be read as audio, yet the track is still added, with its
    // title taken from the file name.
    write_bytes(files.path(u"drop/Broken.flac"_s), "this is not audio at all");
    window->add_paths({files.path(u"drop"_s)});
    EXPECT_EQ(titles(), (QStringList{u"Broken"_s, u"Fine"_s}));
    EXPECT_EQ(dialogs->notices,
              QStringList{u"Some Files Could Not Be Read: Broken.flac: The file is damaged or its "
                          u"format could not be recognised."_s});
    // Both files count as added, the unreadable one included.
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Added 2 tracks.");
}

TEST_F(WindowTest, AddingMusicExpandsSheetsSkipsDuplicatesAndSortsNaturally)
{
    files.copy(u"formats/Album.flac"_s, u"drop/disc/Album.flac"_s);
    files.copy(u"formats/album_utf8bom.cue"_s, u"drop/disc/album.cue"_s);
    const QString ten = files.copy(u"media/plain.mp3"_s, u"drop/Track 10.mp3"_s);
    const QString two = files.copy(u"media/plain.mp3"_s, u"drop/Track 2.mp3"_s);
    // The dialog hands back Track 10 first. Natural sorting puts Track 2 before it, where plain
    // text order would not.
    dialogs->open_files.enqueue({ten, two});
    window->add_files_dialog();
    EXPECT_EQ(titles(), (QStringList{u"Track 2"_s, u"Track 10"_s}));
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Added 2 tracks.");

    // Adding the whole folder adds the CUE sheet's entries after the rows already present, and
    // skips the two files already in the table.
    window->add_paths({files.path(u"drop"_s)});
    EXPECT_EQ(titles(), (QStringList{u"Track 2"_s, u"Track 10"_s, u"一曲目"_s, u"二曲目"_s, u"Track 03"_s}));
    // A second add of the same folder finds nothing new, so the count stays at 5 and the status
    // says so.
    window->add_paths({files.path(u"drop"_s)});
    EXPECT_EQ(window->model().rowCount(), 5);
    EXPECT_EQ(window->statusBar()->currentMessage(), u"No new supported audio or CUE tracks were found.");

    // The playlist reaches the store 250 ms after the change, and comes back at the next start.
    const auto stored_rows = [&] {
        const Json *stored = window->store().playlists.find(PLAYBACK_QUEUE);
        return stored ? stored->size() : 0u;
    };
    // The store is written on a timer rather than at once, so the test polls for up to 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored_rows() == 5u; }, 5000));
    const Json *queue = window->store().playlists.find(PLAYBACK_QUEUE);
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->size(), 5u);
    // The third stored entry, the first one added from the folder, is stored as an object rather
    // than a bare path.
    EXPECT_TRUE((*queue)[2].is_object());
    window->close();
    // A second window built on the same settings reads the playlist back from the store.
    MainWindow again(&settings);
    EXPECT_EQ(again.model().rowCount(), 5);
    EXPECT_EQ(again.model().tracks()[3]->title, u"二曲目");
}

// At start-up the window can show before the active playlist is read; until then nothing it does
// (closing included) writes the table's empty list over the stored playlist.
TEST_F(WindowTest, TheStartUpLoadCanWaitForTheEventLoop)
{
    window->add_paths(
        {files.copy(u"media/plain.mp3"_s, u"a.mp3"_s), files.copy(u"media/plain.flac"_s, u"b.flac"_s)});
    window->close();
    {
        // WhenEventLoopRuns puts off the read, and no event loop runs inside this block, so the
        // window is closed with its table still empty.
        MainWindow early(&settings, nullptr, MainWindow::StartupLoad::WhenEventLoopRuns);
        EXPECT_EQ(early.model().rowCount(), 0);
        EXPECT_EQ(early.windowTitle(), u"Vellora — Playback Queue");
        early.close();
    }
    // A fresh store still holds both entries, which shows the early close wrote nothing over them.
    EXPECT_EQ(PlaylistStore().playlists.find(PLAYBACK_QUEUE)->size(), 2u);

    MainWindow later(&settings, nullptr, MainWindow::StartupLoad::WhenEventLoopRuns);
    // qWaitFor spins the event loop, which lets the deferred load run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return later.model().rowCount() == 2; }));
}

// Cancelling a long load shows the tracks read so far, in order, and keeps the entries it did not
// reach in the stored playlist.
TEST_F(WindowTest, ACancelledLoadKeepsTheEntriesItDidNotRead)
{
    // Every present entry is a file of its own (hard links of one song), so that each one is read
    // and the load lasts long enough to be cancelled, however fast the tag cache makes repeats.
    const QString song = files.copy(u"media/id3v24.mp3"_s, u"song.mp3"_s);
    std::vector<QString> paths;
    Json entries = Json::array();
    for (int i = 0; i < 20'000; ++i) {
        QString path = files.path(u"gone %1.mp3"_s.arg(i));
        // Odd indices are hard links to one song and even indices never exist, so read rows and
        // missing rows alternate. For example, index 3 is a read row and index 4 is missing.
        if (i % 2) {
            path = files.path(u"song %1.mp3"_s.arg(i));
            std::filesystem::create_hard_link(song.toStdString(), path.toStdString());
        }
        paths.push_back(path);
        entries.push_back(path.toStdString());
    }
    // The playlist is put straight into the store, so load_playlist has to read all 20,000 entries
    // itself.
    window->store().playlists.set(u"Big"_s, entries);

    // Events keep flowing while load_playlist runs, so a 20 ms timer can watch the progress dialog
    // and cancel it once its value has changed three times.
    QTimer canceller;
    int values_seen = 0;
    int last_value = -1;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        auto *progress = window->findChild<QProgressDialog *>();
        // Each tick does nothing until the dialog exists and is shown.
        if (!progress || !progress->isVisible())
            return;
        if (progress->value() != last_value) {
            last_value = progress->value();
            ++values_seen;
        }
        if (values_seen >= 3)
            progress->cancel();
    });
    canceller.start(20);
    window->load_playlist(u"Big"_s);
    canceller.stop();

    const int shown = window->model().rowCount();
    // The load must show some rows but not all of them, which proves the cancel took effect
    // partway through.
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 20'000);
    EXPECT_GE(values_seen, 3); // the dialog moved while reading
    window->save_active_playlist();
    const Json *stored = window->store().playlists.find(u"Big"_s);
    ASSERT_TRUE(stored);
    // Every entry read stays, those whose file is gone too (shown as missing), then every entry
    // not reached.
    ASSERT_EQ(stored->size(), entries.size());
    for (int i = 0; i < shown; ++i) {
        // Each odd entry that was read is stored by its resolved path, while each missing even
        // entry keeps its original text.
        ASSERT_EQ((*stored)[std::size_t(i)],
                  i % 2 ? Json(resolved_path(paths[std::size_t(i)]).toStdString()) : entries[std::size_t(i)])
            << i;
        ASSERT_EQ(window->model().is_missing_row(i), i % 2 == 0) << i;
    }
    // Entries past the last shown row are kept exactly as they were, in the same order.
    EXPECT_EQ(Json(stored->begin() + shown, stored->end()), Json(entries.begin() + shown, entries.end()));

    // Row 1 is the first odd entry, a file that was read, so adding it again must leave the row
    // count unchanged.
    ASSERT_GT(shown, 1);
    window->add_paths({paths[1]}); // already in the table: not added twice
    EXPECT_EQ(window->model().rowCount(), shown);
}

TEST_F(WindowTest, BrokenSheetsAreReported)
{
    // The sheet refers to an audio file that is not beside it; the import reports that file by
    // name.
    files.copy(u"formats/missing_image.cue"_s, u"only/broken.cue"_s);
    window->add_paths({files.path(u"only"_s)});
    ASSERT_EQ(dialogs->notices.size(), 1);
    EXPECT_EQ(dialogs->notices[0],
              u"CUE Import Error: broken.cue: Referenced audio file was not found: nothere.flac");
}

TEST_F(WindowTest, CreateRenameDeleteAndCopy)
{
    const QString song = files.copy(u"media/plain.mp3"_s, u"a.mp3"_s);
    window->add_paths({song});
    // The name is given with spaces around it, and it is stored trimmed.
    dialogs->texts.enqueue(u"  Mix "_s);
    window->create_playlist();
    EXPECT_EQ(window->active_playlist(), u"Mix");
    EXPECT_EQ(list_texts(), (QStringList{u"Playback Queue"_s, u"Mix"_s}));
    EXPECT_EQ(window->windowTitle(), u"Vellora — Mix");

    // Names are compared ignoring case, so this name clashes with Playback Queue and the rename is
    // refused.
    dialogs->texts.enqueue(u"playback queue"_s);
    window->rename_playlist();
    EXPECT_EQ(dialogs->notices.takeLast(), u"Playlist: A playlist with that name already exists.");
    dialogs->texts.enqueue(u"Night"_s);
    window->rename_playlist();
    EXPECT_EQ(list_texts(), (QStringList{u"Playback Queue"_s, u"Night"_s}));
    EXPECT_EQ(settings.value(u"playlist/active"_s).toString(), u"Night");

    // Copy the queue's track into "Night" by dropping rows on the list.
    window->playlist_list().setCurrentRow(0);
    EXPECT_EQ(window->active_playlist(), PLAYBACK_QUEUE);
    // The first copy adds the row. Copying the same row again adds nothing and says so. Copying
    // into the active queue itself leaves it with one row.
    window->copy_tracks_to_playlist(u"Night"_s, {0});
    EXPECT_EQ(window->store().playlists.find(u"Night")->size(), 1u);
    window->copy_tracks_to_playlist(u"Night"_s, {0});
    EXPECT_EQ(window->statusBar()->currentMessage(), u"The selected tracks are already in that playlist.");
    window->copy_tracks_to_playlist(PLAYBACK_QUEUE, {0});
    EXPECT_EQ(window->model().rowCount(), 1);

    // No text is queued: the queue refuses the rename before any name is asked for.
    window->rename_playlist();
    EXPECT_EQ(dialogs->notices.takeLast(), u"Playlist: Playback Queue cannot be renamed.");
    window->playlist_list().setCurrentRow(1);
    // Deleting asks first; the queued Yes confirms it, and the queue becomes the active playlist
    // again.
    dialogs->answers.enqueue(true);
    window->remove_playlist();
    EXPECT_EQ(dialogs->notices.takeLast(),
              u"Delete Playlist: Delete \"Night\"?\nThe music files will not be deleted.");
    EXPECT_EQ(window->active_playlist(), PLAYBACK_QUEUE);
    EXPECT_EQ(list_texts(), QStringList{u"Playback Queue"_s});
}

TEST_F(WindowTest, ClearAndUndoAndM3u)
{
    window->add_paths(
        {files.copy(u"media/plain.mp3"_s, u"1.mp3"_s), files.copy(u"media/plain.flac"_s, u"2.flac"_s)});
    window->clear_current_playlist();
    EXPECT_EQ(window->model().rowCount(), 0);
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Cleared 2 tracks. Press Ctrl+Z to undo.");
    // Undo brings back both cleared rows.
    EXPECT_TRUE(window->model().undo_last_playlist_operation());
    EXPECT_EQ(window->model().rowCount(), 2);

    // The export path has no extension; the .m3u from the chosen filter is added to it.
    const QString exported = files.path(u"out/Mix"_s);
    QDir().mkpath(files.path(u"out"_s));
    EXPECT_TRUE(window->playlist_files().export_m3u_file(exported, u"M3U playlists (*.m3u)"_s));
    const QByteArray bytes = read_bytes(exported + u".m3u"_s);
    // The first entry line gives a duration of 0 and the title 1, taken from the file 1.mp3.
    EXPECT_TRUE(bytes.startsWith("#EXTM3U\n#EXTINF:0,1\n")) << bytes.constData();

    EXPECT_EQ(window->playlist_files().import_m3u_file(exported + u".m3u"_s), u"Mix");
    EXPECT_EQ(window->model().rowCount(), 2);
    // Importing a name already in use gets the next free suffix, here (2).
    EXPECT_EQ(window->playlist_files().import_m3u_file(exported + u".m3u"_s), u"Mix (2)");
    EXPECT_EQ(list_texts(), (QStringList{u"Playback Queue"_s, u"Mix"_s, u"Mix (2)"_s}));
}

TEST_F(WindowTest, SpreadsheetKeysAndStars)
{
    window->add_paths(
        {files.copy(u"media/plain.mp3"_s, u"1.mp3"_s), files.copy(u"media/plain.flac"_s, u"2.flac"_s)});
    PlaylistModel &model = window->model();
    SpreadsheetTableView &table = window->table();
    window->show();
    const int title = *model.column_for_key(u"title"_s);
    // Two cells on different rows and columns are selected. Copying fills the rectangle they span,
    // with tabs between columns and a newline between rows. The unselected cells come out empty.
    table.selectionModel()->select(model.index(0, title), QItemSelectionModel::Select);
    table.selectionModel()->select(model.index(1, title + 1), QItemSelectionModel::Select);
    table.copy_selection();
    EXPECT_EQ(QApplication::clipboard()->text(), u"1\t\n\t"_s); // row 1's artist is empty

    // Ctrl+V in playback mode emits editModeRequired and leaves the title as it was.
    QSignalSpy required(&table, &SpreadsheetTableView::editModeRequired);
    table.setCurrentIndex(model.index(0, title));
    QTest::keyClick(&table, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(required.size(), 1);
    EXPECT_EQ(model.tracks()[0]->title, u"1");

    // Playback mode: Delete asks to remove the selected rows.
    table.clearSelection();
    table.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);
    QTest::keyClick(&table, Qt::Key_Delete);
    EXPECT_EQ(model.rowCount(), 1);

    // Edit mode: paste a single value into every selected cell, as one undo step.
    table.set_editing_enabled(true);
    // A second row is appended so that two title cells can be selected.
    model.append_tracks({std::make_shared<Track>(u"/x/b.mp3"_s, u"b.mp3"_s)});
    table.clearSelection();
    table.selectionModel()->select(model.index(0, title), QItemSelectionModel::Select);
    table.selectionModel()->select(model.index(1, title), QItemSelectionModel::Select);
    table.setCurrentIndex(model.index(0, title));
    // Row 1 is selected again after the current cell is set, so both title cells are selected when
    // the paste runs.
    table.selectionModel()->select(model.index(1, title), QItemSelectionModel::Select);
    // The trailing line break is dropped, leaving one value that fills every selected cell.
    QApplication::clipboard()->setText(u"Same\r\n"_s);
    table.paste_selection();
    EXPECT_EQ(model.tracks()[0]->title, u"Same");
    EXPECT_EQ(model.tracks()[1]->title, u"Same");
    EXPECT_EQ(model.undo_count(), 1);
}

TEST(MarqueeLabelTest, ScrollsOnlyWhatOverflows)
{
    MarqueeLabel label(u"short"_s);
    label.resize(400, 28);
    label.show();
    EXPECT_FALSE(label.is_overflowing());
    EXPECT_FALSE(label.is_animating());
    // 200 W characters overflow the 400 px width, which starts the animation.
    label.set_text(QString(200, u'W'));
    EXPECT_TRUE(label.is_overflowing());
    EXPECT_TRUE(label.is_animating());
    // After a text change the offset stays at 0 for PAUSE_TICKS ticks; the next tick moves it by
    // STEP.
    for (int i = 0; i < MarqueeLabel::PAUSE_TICKS; ++i)
        label.tick();
    EXPECT_EQ(label.scroll_offset(), 0.0); // the pause after a change
    label.tick();
    EXPECT_DOUBLE_EQ(label.scroll_offset(), MarqueeLabel::STEP);
    EXPECT_EQ(label.toolTip(), QString(200, u'W'));
    // Hiding the label stops the animation.
    label.hide();
    EXPECT_FALSE(label.is_animating());
}

// The timer sleeps through the ticks that move nothing on screen and runs them when it wakes: the
// screen must still show the text exactly where a full repaint of the window draws it.
TEST(MarqueeLabelTest, TheScreenShowsTheTextWhereTheTimerHasMovedIt)
{
    QWidget window;
    window.setStyleSheet(u"QWidget { background: #203040; color: #f0e0a0; }"_s);
    window.resize(260, 44);
    MarqueeLabel label(QString(40, u'W'), &window);
    label.setGeometry(10, 8, 200, 28);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(label.is_animating());
    // One wakeup for the pause and the two steps of 0.65 px that reach the first whole pixel.
    EXPECT_EQ(label.due_ticks(), MarqueeLabel::PAUSE_TICKS + 2);
    const QRect area(label.mapTo(&window, QPoint(0, 0)), label.size());
    // At each offset the pixels on screen are compared with a fresh render of the same area. A
    // mismatch shows that ticks moved the text without a repaint reaching the screen.
    for (const double reached : {3.0, 9.0, 14.0}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return label.scroll_offset() >= reached; }, 20000));
        // Once the text is moving, at most two ticks are left waiting between wakeups.
        EXPECT_LE(label.due_ticks(), 2);
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage().copy(area);
        const QImage drawn = window.grab(area).toImage().convertToFormat(shown.format());
        EXPECT_EQ(shown, drawn) << "offset " << label.scroll_offset();
    }
}

TEST(PlaylistListWidgetTest, DecodesDragPayloads)
{
    // The rows come back sorted, with duplicates and negatives dropped. Text that is not JSON, or
    // JSON that is not an array, gives no rows.
    EXPECT_EQ(PlaylistListWidget::decode_rows("[3, 1, 3, -2, 0]"), (QList<int>{0, 1, 3}));
    EXPECT_TRUE(PlaylistListWidget::decode_rows("not json").isEmpty());
    EXPECT_TRUE(PlaylistListWidget::decode_rows("{\"a\": 1}").isEmpty());
}

} // namespace

namespace {

TEST_F(WindowTest, UpdatePackagesAreVerifiedBeforeAnything)
{
    write_bytes(files.path(u"bad.zip"_s), "not a zip");
    // A file that is not a ZIP is refused before any question is asked.
    EXPECT_FALSE(window->update_flow().apply_update_package_file(files.path(u"bad.zip"_s)));
    EXPECT_EQ(dialogs->notices.takeLast(), u"Invalid Update: The selected file is not a valid update ZIP.");
    window->show();
    // The 200 ms wait gives any close scheduled by the update flow time to run.
    QTest::qWait(200);
    EXPECT_TRUE(window->isVisible()); // no close was scheduled
}

} // namespace
