/*
 * Drives a real SpreadsheetTableView, with a ColumnReorderHeader, over a PlaylistModel of four
 * tracks shown on screen, and checks through simulated mouse, keyboard and drag input how the view
 * behaves: the rating cell picks stars by click position, a lyrics cell asks for its dialog
 * instead of opening an editor, copy, paste, fill and delete go through the clipboard and the
 * model's undo count, the header shows a guide only after a real drag, and rows dropped on a
 * PlaylistListWidget arrive as row numbers. Each test gets a fresh fixture, whose constructor
 * builds the whole view before any test body runs.
 */
#include "core/playlist_model.h"
#include "ui/table/column_reorder_header.h"
#include "ui/table/playlist_list_widget.h"
#include "ui/table/spreadsheet_table_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// The real view over a real model, with rating and lyrics columns, shown offscreen.
class SpreadsheetViewTest : public ::testing::Test
{
protected:
    SpreadsheetViewTest()
    {
        // Every key a test later passes to column() has to be in this list, spelled exactly as
        // here, because column() looks keys up as given.
        model.set_tag_columns(
            normalize_tag_columns(Json::parse(R"(["title", "artist", "rating wmp", "unsycedlyrics"])")));
        std::vector<TrackPtr> tracks;
        for (int i = 0; i < 4; ++i) {
            // Tracks get the paths /m/0.mp3 to /m/3.mp3 and the titles T0 to T3, which the copy
            // test reads back.
            auto track = std::make_shared<Track>(u"/m/%1.mp3"_s.arg(i), u"%1.mp3"_s.arg(i));
            track->title = u"T%1"_s.arg(i);
            tracks.push_back(track);
        }
        model.set_tracks(tracks);
        view.setHorizontalHeader(header);
        // The header is installed before the model is set.
        view.setModel(&model);
        header->set_sections_movable(true);
        view.resize(900, 400);
        // At 100 px wide each of the five stars gets a 20 px strip, which the click offsets in
        // StarsByClickPosition rely on.
        view.setColumnWidth(column("rating wmp"), 100);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Dereferences the model's optional column without checking it, so only keys from the
    // fixture's column list may be passed.
    int column(const char *key) const { return *model.column_for_key(QString::fromUtf8(key)); }
    void select(std::initializer_list<std::pair<int, int>> cells)
    {
        view.clearSelection();
        // Clearing first and then adding each cell with Select leaves exactly the listed cells
        // selected, even when they form no rectangle.
        for (const auto &[row, col] : cells)
            view.selectionModel()->select(model.index(row, col), QItemSelectionModel::Select);
    }
    // Returns a point x_offset pixels right of the cell's left edge, at its vertical centre, so
    // that a test can aim at one star inside the rating cell.
    QPoint at(int row, int col, int x_offset) const
    {
        const QRect cell = view.visualRect(model.index(row, col));
        return {cell.left() + x_offset, cell.center().y()};
    }

    PlaylistModel model;
    SpreadsheetTableView view;
    // The header is created with the view as its parent.
    ColumnReorderHeader *header = new ColumnReorderHeader(&view);
};

TEST_F(SpreadsheetViewTest, StarsByClickPosition)
{
    QSignalSpy changed(&view, &SpreadsheetTableView::ratingChanged);
    const int rating = column("rating wmp");
    // Pairs of x offset and expected stars, from the 20 px strips: offsets 0 and 19 fall in the
    // first strip, 20 and 39 in the second, 80 and 99 in the fifth.
    const std::pair<int, int> clicks[] = {{0, 1}, {19, 1}, {20, 2}, {39, 2}, {80, 5}, {99, 5}};
    for (const auto &[offset, stars] : clicks) {
        // Starting from a rating other than the clicked star keeps each click from hitting the
        // current rating, which would clear it instead of setting it.
        model.tracks()[0]->set_tag_value(RATING_WMP_KEY, stars == 1 ? 3 : 1); // never the star clicked
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(0, rating, offset));
        EXPECT_EQ(model.tracks()[0]->tag_value(RATING_WMP_KEY), QVariant(stars)) << offset;
    }
    model.tracks()[0]->set_tag_value(RATING_WMP_KEY, 3);
    changed.clear();
    // Offset 50 lies in the third strip, 40 to 59, and the rating is already 3, so the click
    // clears it to 0.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(0, rating, 50)); // the third star again: clear
    EXPECT_EQ(model.tracks()[0]->tag_value(RATING_WMP_KEY), QVariant(0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(0, rating, 70));
    ASSERT_EQ(changed.size(), 2);
    // Two signals came, one for the clear and one for the click at offset 70, which lies in the
    // fourth strip; the last carries 0, 0 and 4.
    EXPECT_EQ(changed.last(), (QList<QVariant>{0, 0, 4}));
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, at(0, rating, 70));
    EXPECT_EQ(model.tracks()[0]->tag_value(RATING_WMP_KEY), QVariant(0));
}

TEST_F(SpreadsheetViewTest, LyricsCellsRequestTheDialog)
{
    QSignalSpy requested(&view, &SpreadsheetTableView::lyricsRequested);
    // A single click on a lyrics cell is enough, with editing off, to emit the request, and the
    // signal carries the row, here 2.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(2, column("unsycedlyrics"), 10));
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.first().first().toInt(), 2);
    view.set_editing_enabled(true);
    // With editing on, a double click still opens no editor of either kind in the lyrics cell.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(2, column("unsycedlyrics"), 10));
    EXPECT_EQ(view.indexWidget(model.index(2, column("unsycedlyrics"))), nullptr);
    EXPECT_FALSE(view.isPersistentEditorOpen(model.index(2, column("unsycedlyrics"))));
}

TEST_F(SpreadsheetViewTest, CopyPasteFillAndDelete)
{
    const int title = column("title");
    // Two diagonal cells: the copy covers the rectangle over both, and the two unselected cells in
    // it come out empty, giving T0, tab, newline, tab.
    select({{0, title}, {1, title + 1}});
    view.copy_selection();
    EXPECT_EQ(QApplication::clipboard()->text(), u"T0\t\n\t"_s);
    select({{1, title}, {3, title}});
    view.copy_selection();
    // Rows 1 and 3 of one column: the gap row is not copied as an empty line.
    EXPECT_EQ(QApplication::clipboard()->text(), u"T1\nT3"_s); // row 2 is left out

    view.set_editing_enabled(true);
    // Three lines of two tab-separated cells, pasted from the current cell at row 2: row 2 takes a
    // and b, row 3 takes c and d, and e and f have no row left.
    QApplication::clipboard()->setText(u"a\tb\nc\td\ne\tf\n"_s);
    select({{2, title}});
    view.setCurrentIndex(model.index(2, title));
    view.paste_selection();
    EXPECT_EQ(model.tracks()[2]->title, u"a");
    EXPECT_EQ(model.tracks()[2]->artist, u"b");
    EXPECT_EQ(model.tracks()[3]->title, u"c"); // the third line is beyond the last row

    select({{0, title}, {1, title}, {2, title}});
    // The current index is set between the two selections, and the same three cells are selected
    // again after it.
    view.setCurrentIndex(model.index(0, title));
    select({{0, title}, {1, title}, {2, title}});
    // The title is set on the track directly, not through the model, so the fill copies the
    // current cell's value as the track now holds it.
    model.tracks()[0]->title = u"Filled"_s;
    const int undo_before = model.undo_count();
    QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(model.tracks()[1]->title, u"Filled");
    EXPECT_EQ(model.tracks()[2]->title, u"Filled");
    // Ctrl+Return fills both other cells and adds exactly one undo step.
    EXPECT_EQ(model.undo_count(), undo_before + 1);

    // Cells in three columns of row 1, including column 0; Delete empties them.
    select({{1, 0}, {1, title}, {1, title + 1}});
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(model.tracks()[1]->title, u"");
    EXPECT_EQ(model.rowCount(), 4); // in Edit Mode Delete empties cells, it removes no row
    // A single undo restores the emptied title, so the delete counted as one edit.
    EXPECT_TRUE(model.undo_last_edit());
    EXPECT_EQ(model.tracks()[1]->title, u"Filled");
}

TEST_F(SpreadsheetViewTest, ColumnGuideAppearsAfterTheDragDistance)
{
    // The press is 20 px inside section 1 of the header.
    const QPoint start(view.horizontalHeader()->sectionViewportPosition(1) + 20, 10);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, start);
    // The moves are sent as raw events carrying LeftButton among the held buttons, so the header
    // sees them as part of the drag begun by the press.
    QMouseEvent small(QEvent::MouseMove, start + QPoint(1, 0),
                      header->viewport()->mapToGlobal(start + QPoint(1, 0)), Qt::NoButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(header->viewport(), &small);
    // A 1 px move stays within the drag distance, so no guide is shown yet.
    EXPECT_FALSE(header->guide_x());
    const QPoint far = start + QPoint(180, 0);
    QMouseEvent move(QEvent::MouseMove, far, header->viewport()->mapToGlobal(far), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(header->viewport(), &move);
    ASSERT_TRUE(header->guide_x());
    // After a 180 px move the guide exists and its x stays at least 3 px inside the viewport's
    // right edge.
    EXPECT_LE(*header->guide_x(), header->viewport()->width() - 3);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, far);
    EXPECT_FALSE(header->guide_x());
}

TEST_F(SpreadsheetViewTest, RowsDraggedOntoAPlaylistCarryTheirRows)
{
    PlaylistListWidget list;
    auto *item = new QListWidgetItem(u"Mix"_s, &list);
    item->setData(Qt::UserRole, u"Mix"_s);
    list.resize(200, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy dropped(&list, &PlaylistListWidget::tracksDropped);
    std::unique_ptr<QMimeData> data(
        model.mimeData({model.index(3, 1), model.index(1, 0), model.index(1, 2)}));
    const QPoint over = list.visualItemRect(item).center();
    // As a real drag does: enter (which makes the list the drag's target), move, drop.
    QDragEnterEvent enter_rows(over, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(list.viewport(), &enter_rows);
    EXPECT_TRUE(enter_rows.isAccepted());
    // The list accepts the rows' drag as a copy, though move is also offered.
    EXPECT_EQ(enter_rows.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(over, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(list.viewport(), &move);
    EXPECT_EQ(list.drop_row(), 0); // the highlight sits on the item
    QDropEvent drop(over, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(list.viewport(), &drop);
    ASSERT_EQ(dropped.size(), 1);
    // After the drop the highlight row returns to -1.
    EXPECT_EQ(list.drop_row(), -1);
    EXPECT_EQ(dropped.first().at(0).toString(), u"Mix");
    EXPECT_EQ(dropped.first().at(1).value<QList<int>>(), (QList<int>{1, 3}));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(u"/tmp/a.mp3"_s)});
    QDragEnterEvent enter(over, Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(list.viewport(), &enter);
    // A drag of local file URLs is refused at enter, so such a drag is not taken by the list.
    EXPECT_FALSE(enter.isAccepted()); // files from outside are not for the list
}

} // namespace
