// What a new user meets in the window: the mark of unsaved rows, the empty table's first steps,
// file dialogs that remember their folders, sorting that keeps the selection, what an M3U import
// skipped, and the look of disabled controls.
#include "core/errors.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "tags/tag_writer.h"
#include "ui/table/m3u_import_report.h"
#include "ui/table/playlist_files.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/tag_saving.h"
#include "ui/window/style.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>

#include <cerrno>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Helpers that edit cells by column key and read the table's pixels as they are drawn.
class WindowPolishTest : public WindowFixture
{
protected:
    // The result of column_for_key is dereferenced without a check, so key must name a column of
    // the model.
    int column(const char *key) const { return *window->model().column_for_key(QString::fromUtf8(key)); }
    void edit(int row, const char *key, const QString &value)
    {
        PlaylistModel &model = window->model();
        // Goes through the model's EditRole, the same path a cell editor takes; a failed ASSERT
        // here ends only this helper.
        ASSERT_TRUE(model.setData(model.index(row, column(key)), value, Qt::EditRole));
    }
    // Samples pixel column x at the vertical middle of the row in the viewport's grab, so the row
    // must be scrolled into view.
    QColor viewport_pixel(int row, int x)
    {
        SpreadsheetTableView &table = window->table();
        const QImage image = table.viewport()->grab().toImage();
        return image.pixelColor(x, table.rowViewportPosition(row) + table.rowHeight(row) / 2);
    }
};

// Compares red, green and blue within the tolerance and ignores alpha, so blending at drawn edges
// still counts as the same colour.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(WindowPolishTest, UnsavedRowsAreMarkedUntilTheirSaveSucceeds)
{
    add({"01.mp3", "02.mp3", "03.mp3"});
    window->resize(1200, 700);
    window->show();
    // Saving 03.mp3 throws a read-only file system error, so one save fails while the other rows
    // go through save_track_tags.
    window->tag_saving().set_tag_saver([](Track &track) -> QString {
        if (track.filename == u"03.mp3")
            throw FileSystemError(std::error_code(EROFS, std::generic_category()), track.path);
        return save_track_tags(track);
    });
    window->editing().set_enabled(true);
    edit(0, "title", u"One"_s);
    edit(2, "title", u"Three"_s);
    SpreadsheetTableView &table = window->table();
    EXPECT_TRUE(table.shows_unsaved_mark(0));
    EXPECT_FALSE(table.shows_unsaved_mark(1));
    EXPECT_TRUE(table.shows_unsaved_mark(2));
    // The artist cell of row 2 was never edited, so its description shows the mark belongs to the
    // whole row.
    const QModelIndex unsaved = window->model().index(2, column("artist"));
    EXPECT_EQ(unsaved.data(Qt::AccessibleDescriptionRole).toString(), u"Unsaved changes");
    EXPECT_TRUE(window->model().index(1, 0).data(Qt::AccessibleDescriptionRole).isNull());

    // Drawn at the row's left edge in the theme's colour, whatever column the row starts with.
    const QColor mark(theme_palette(window->theme()).edit_checked);
    // x 1 lies in the strip at the row's left edge where the mark is drawn.
    EXPECT_TRUE(near(viewport_pixel(0, 1), mark));
    EXPECT_FALSE(near(viewport_pixel(1, 1), mark));
    // Scrolled fully right, the row's first visible column is no longer column 0, yet the mark
    // stays at the viewport's left edge.
    table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
    EXPECT_TRUE(near(viewport_pixel(2, 1), mark));

    // Leaving Edit Mode saves; the row whose save failed keeps its mark.
    window->editing().set_enabled(false);
    // The test requires Edit Mode to still be on here, with the save of row 2 having failed.
    ASSERT_TRUE(window->edit_mode());
    EXPECT_FALSE(table.shows_unsaved_mark(0));
    EXPECT_TRUE(table.shows_unsaved_mark(2));
    EXPECT_FALSE(near(viewport_pixel(0, 1), mark));
    EXPECT_TRUE(near(viewport_pixel(2, 1), mark));

    // The mark takes the new theme's colour at once, without another edit.
    window->apply_theme(u"blue"_s, false, false);
    EXPECT_TRUE(near(viewport_pixel(2, 1), QColor(theme_palette(u"blue"_s).edit_checked)));
    // Cancelling drops row 2's unsaved change, so its mark goes too.
    window->editing().cancel();
    EXPECT_FALSE(table.shows_unsaved_mark(2));
}

TEST_F(WindowPolishTest, AnEmptyTableSaysHowToBegin)
{
    SpreadsheetTableView &table = window->table();
    EXPECT_EQ(table.placeholder_lines(),
              (QStringList{u"This playlist is empty."_s,
                           u"Drop music files or folders here, or click “＋ Add Music”."_s,
                           u"Ctrl+O adds files, Ctrl+Shift+O adds a folder."_s}));
    window->change_language(u"ja"_s, false, false);
    EXPECT_EQ(table.placeholder_lines().last(),
              u"Ctrl+O でファイル、Ctrl+Shift+O でフォルダーを追加できます。");
    // Edit Mode gives a shorter, different placeholder.
    window->editing().set_enabled(true, false);
    EXPECT_EQ(table.placeholder_lines(),
              (QStringList{u"このプレイリストは空です。"_s,
                           u"音楽を追加するには「編集を終了」を押してください。"_s}));
    window->editing().set_enabled(false, false);

    // The text is drawn in the middle of the empty table and goes once there are rows.
    window->show();
    // Counts every second pixel in the middle third that is near the theme's muted colour; the
    // wide tolerance of 40 admits anti-aliased text edges.
    const auto muted_pixels = [&] {
        const QImage image = table.viewport()->grab().toImage();
        const QColor muted(theme_palette(window->theme()).muted);
        int count = 0;
        for (int y = image.height() / 3; y < image.height() * 2 / 3; y += 2) // below any row of this test
            for (int x = 0; x < image.width(); x += 2)
                count += near(image.pixelColor(x, y), muted, 40);
        return count;
    };
    // More than 20 such pixels means the placeholder is drawn; with one row added the placeholder
    // is empty and none remain, since that row lies above the middle third.
    EXPECT_GT(muted_pixels(), 20);
    add({"a.mp3"});
    EXPECT_TRUE(table.placeholder_lines().isEmpty());
    EXPECT_EQ(muted_pixels(), 0);
}

TEST_F(WindowPolishTest, FileDialogsOpenWhereTheirKindWasLastChosen)
{
    const QString song = files.copy(u"media/plain.mp3"_s, u"music/album/01.mp3"_s);
    const QString lists = files.path(u"lists"_s);
    QDir().mkpath(lists);
    const QString m3u = lists + u"/mix.m3u8"_s;
    write_bytes(m3u, "../music/album/01.mp3\n");

    // Each queued answer is taken by the next dialog, and dialogs->folders records the folder each
    // dialog opened at; an empty answer is a cancelled dialog that only shows where it opened.
    dialogs->open_files.enqueue({song});
    window->add_files_dialog();
    dialogs->open_files.enqueue({files.path(u"music/album"_s)});
    window->add_folder_dialog();
    dialogs->open_files.enqueue({m3u});
    window->playlist_files().import_m3u();
    dialogs->open_files.enqueue({});
    window->add_files_dialog();
    dialogs->open_files.enqueue({});
    window->playlist_files().import_m3u();
    dialogs->open_files.enqueue({});
    window->playlist_files().export_m3u();

    // Six dialogs in call order: 0 add files, 1 add folder, 2 import, 3 add files, 4 import, 5
    // export.
    ASSERT_EQ(dialogs->folders.size(), 6);
    EXPECT_EQ(dialogs->folders[1], files.path(u"music/album"_s)); // where the file was chosen
    // The second file dialog opens at music, the parent of the folder music/album chosen in dialog
    // 1.
    EXPECT_EQ(dialogs->folders[3], files.path(u"music"_s));       // the chosen folder's own folder
    // The import opens at lists, where the M3U was chosen in dialog 2, whatever was chosen for
    // music since.
    EXPECT_EQ(dialogs->folders[4], lists);                        // playlists keep theirs
    // The export proposes a file path inside that same folder.
    EXPECT_EQ(dialogs->folders[5], lists + u"/mix.m3u8"_s);       // the export proposal lies there too

    // A folder that has gone is not offered again: the music folder is, or else the home folder,
    // never the working folder.
    QDir(lists).removeRecursively();
    // With lists removed and no Music folder in the home folder, the import opens at the home
    // folder.
    dialogs->open_files.enqueue({});
    window->playlist_files().import_m3u();
    EXPECT_EQ(dialogs->folders.last(), QDir::homePath());
    // Once the home Music folder exists it is offered instead; it is removed afterwards because it
    // lies in the real home folder.
    const QString music = QDir::home().filePath(u"Music"_s);
    QDir().mkpath(music);
    dialogs->open_files.enqueue({});
    window->playlist_files().import_m3u();
    EXPECT_EQ(dialogs->folders.last(), music);
    QDir(music).removeRecursively();
}

TEST_F(WindowPolishTest, SortingKeepsTheSelectionOnItsTracksAndUndoClearsTheIndicator)
{
    add({"1.mp3", "2.mp3", "3.mp3"});
    window->show();
    const QStringList titles = {u"Cherry"_s, u"Apple"_s, u"Banana"_s};
    // Sorted ascending by title, the rows become Apple, Banana, Cherry, so Cherry moves from row 0
    // to row 2.
    for (int row = 0; row < 3; ++row)
        window->model().tracks()[row]->title = titles[row];
    SpreadsheetTableView &table = window->table();
    const TrackPtr cherry = window->model().tracks()[0];
    const TrackPtr banana = window->model().tracks()[2];
    // Two cells in different rows and columns, with the current index on Cherry's title.
    table.selectionModel()->select(window->model().index(0, column("title")),
                                   QItemSelectionModel::ClearAndSelect);
    table.selectionModel()->select(window->model().index(2, column("artist")), QItemSelectionModel::Select);
    table.selectionModel()->setCurrentIndex(window->model().index(0, column("title")),
                                            QItemSelectionModel::NoUpdate);

    QHeaderView *header = table.horizontalHeader();
    header->setSortIndicator(column("title"), Qt::AscendingOrder); // as a click on the heading does
    ASSERT_EQ(window->model().tracks()[2], cherry);
    // Selected cells are recorded as track and column pairs, so the check holds whatever rows the
    // tracks moved to.
    QList<std::pair<TrackPtr, int>> selected;
    for (const QModelIndex &index : table.selectionModel()->selectedIndexes())
        selected.append({window->model().tracks()[index.row()], index.column()});
    EXPECT_EQ(selected.size(), 2);
    EXPECT_TRUE(selected.contains(std::pair{cherry, column("title")}));
    EXPECT_TRUE(selected.contains(std::pair{banana, column("artist")}));
    // The current index follows Cherry to its new row 2.
    EXPECT_EQ(table.currentIndex().row(), 2);

    window->editing().undo(); // back to the order before the sort
    EXPECT_EQ(window->model().tracks()[0], cherry);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // A restart shows the list in its stored order, so the stored indicator does not come back.
    header->setSortIndicator(column("title"), Qt::DescendingOrder);
    // The second window reads the same settings, gets the first window's current row order, and
    // shows its indicator on column 0, not the stored descending sort.
    window->close();
    MainWindow again(&settings);
    EXPECT_EQ(again.table().horizontalHeader()->sortIndicatorSection(), 0);
    EXPECT_EQ(again.model().tracks()[0]->filename, window->model().tracks()[0]->filename);
}

TEST_F(WindowPolishTest, ImportSaysWhatItSkippedAndWhy)
{
    files.copy(u"media/plain.mp3"_s, u"lists/kept.mp3"_s);
    files.copy(u"formats/album_utf8bom.cue"_s, u"lists/album.cue"_s);
    const QString m3u = files.path(u"lists/Mix.m3u8"_s);
    // Five lines after the header: one kept file, two missing files, a cue sheet and a web
    // address.
    write_bytes(m3u,
                "#EXTM3U\nkept.mp3\ngone.mp3\nalbum.cue\nhttps://radio.example/stream\nalso gone.flac\n");
    // The returned name comes from the file name without its extension.
    EXPECT_EQ(window->playlist_files().import_m3u_file(m3u), u"Mix");
    EXPECT_EQ(window->model().rowCount(), 1);
    const QString summary =
        u"Imported \"Mix\" with 1 track. Skipped 4 lines (2 missing files, 1 unsupported file type, 1 web address)."_s;
    EXPECT_EQ(window->statusBar()->currentMessage(), summary);
    // With lines skipped, a single notice repeats the summary and lists each skipped line with its
    // reason in file order.
    ASSERT_EQ(dialogs->notices.size(), 1);
    EXPECT_EQ(dialogs->notices[0], u"Import Playlist: "_s + summary +
                                       u"\n\ngone.mp3: file not found\nalbum.cue: unsupported file type\n"
                                       "https://radio.example/stream: web address, not a file\n"
                                       "also gone.flac: file not found"_s);

    // Nothing skipped: the status line alone, in the current language.
    write_bytes(m3u, "kept.mp3\n");
    window->change_language(u"ja"_s, false, false);
    dialogs->notices.clear();
    window->playlist_files().import_m3u_file(m3u);
    // The second import of the same file is named "Mix (2)" because a playlist named "Mix" already
    // exists.
    EXPECT_EQ(window->statusBar()->currentMessage(), u"「Mix (2)」を読み込みました（1 曲）。");
    EXPECT_TRUE(dialogs->notices.isEmpty());

    // Called directly, two missing files form one group with a count of 2.
    M3uImport skipped;
    skipped.skipped = {{u"a"_s, M3uSkippedLine::Reason::MissingFile},
                       {u"b"_s, M3uSkippedLine::Reason::MissingFile}};
    EXPECT_EQ(m3u_import_summary(u"X"_s, skipped),
              u"「X」を読み込みました（0 曲）。2 行をスキップしました（見つからないファイル 2）。");
}

TEST_F(WindowPolishTest, DisabledControlsLookDisabledInEveryTheme)
{
    window->show();
    QPushButton *play = window->findChild<QPushButton *>(u"playButton"_s);
    // The last tool button named dangerButton is kept as the playlist's clear button.
    QToolButton *clear = nullptr;
    for (QToolButton *button : window->findChildren<QToolButton *>(u"dangerButton"_s))
        clear = button;
    ASSERT_TRUE(play && clear);
    ASSERT_FALSE(clear->isEnabled()); // an empty playlist has nothing to clear
    for (const QString &theme : THEME_NAMES) {
        SCOPED_TRACE(theme.toStdString());
        window->apply_theme(theme, false, false);
        const ThemePalette &p = theme_palette(theme);
        // Samples the drawn background near the left edge at mid-height.
        const auto background = [](QWidget *widget) {
            return widget->grab().toImage().pixelColor(7, widget->height() / 2);
        };
        // Outside Edit Mode the play button is enabled and drawn in accent_strong; in Edit Mode it
        // is disabled and, like the disabled clear button, drawn in the plain button colour rather
        // than the danger colour.
        window->editing().set_enabled(false, false);
        EXPECT_TRUE(near(background(play), QColor(p.accent_strong)));
        window->editing().set_enabled(true, false);
        EXPECT_FALSE(play->isEnabled());
        EXPECT_TRUE(near(background(play), QColor(p.button)));
        EXPECT_TRUE(near(background(clear), QColor(p.button)));
        EXPECT_FALSE(near(background(clear), QColor(p.danger)));
    }
}

} // namespace
