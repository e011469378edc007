// The filter above the table in the real window: its keys, its count, bad queries, playlist
// switches, and Edit Mode commands that reach only the rows it shows, read back from the files.
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/tag_schema.h"
#include "ui/filter/folded_rows.h"
#include "ui/filter/track_filter.h"
#include "ui/filter/track_folder.h"
#include "ui/mutagen_reader.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/artwork_actions.h"
#include "ui/tagging/tag_saving.h"
#include "ui/tagging/tag_workflow.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class FilterTest : public WindowFixture
{
protected:
    // Six files whose artists alternate Keep, Skip: the filter "artist:keep" shows rows 0, 2, 4.
    QStringList add_six()
    {
        QStringList paths;
        for (int k = 1; k <= 6; ++k)
            paths << files.copy(u"media/plain.mp3"_s, u"%1.mp3"_s.arg(k, 2, 10, QChar(u'0')));
        window->add_paths(paths);
        for (int row = 0; row < 6; ++row) {
            window->model().tracks()[row]->artist = row % 2 ? u"Skip"_s : u"Keep"_s;
            window->model().tracks()[row]->title = u"Song %1"_s.arg(row + 1);
        }
        return paths;
    }
    TrackFilter &filter() { return window->track_filter(); }
    QLineEdit &field() { return *filter().field(); }
    QList<int> hidden_rows() const
    {
        QList<int> rows;
        for (int row = 0; row < window->model().rowCount(); ++row) {
            if (window->table().isRowHidden(row))
                rows << row;
        }
        return rows;
    }
    QStringList column(const char *key) const
    {
        QStringList values;
        for (const TrackPtr &track : window->model().tracks())
            values << track->tag_value(QString::fromUtf8(key)).toString();
        return values;
    }
    int column_of(const char *key) const { return *window->model().column_for_key(QString::fromUtf8(key)); }
    // Selects one column over every row, hidden rows included, as a drag over the table does.
    void select_column(const char *key)
    {
        const int c = column_of(key);
        PlaylistModel &model = window->model();
        window->table().setCurrentIndex(model.index(0, c));
        window->table().selectionModel()->select(QItemSelection(model.index(0, c), model.index(5, c)),
                                                 QItemSelectionModel::ClearAndSelect);
    }
    // Types text key by key, whatever its script (QTest::keyClicks takes ASCII only).
    static void type(QWidget *widget, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &release);
        }
    }
    void show_window()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST_F(FilterTest, KeysCountBadQueriesAndPlaylistSwitches)
{
    add_six();
    const QString first_playlist = window->active_playlist();
    show_window();
    EXPECT_EQ(field().placeholderText(), u"Filter");
    EXPECT_TRUE(field().isClearButtonEnabled());

    QTest::keyClick(&window->table(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), &field());
    type(&field(), u"ARTIST:kéép"_s);
    EXPECT_EQ(hidden_rows(), (QList<int>{1, 3, 5}));
    EXPECT_TRUE(filter().count_label()->isVisible());
    EXPECT_EQ(filter().count_label()->text(), u"3 of 6 tracks");
    // What a screen reader speaks for the field and its clear button, in either language.
    const auto spoken = [](QObject *object, QAccessible::Text text) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
        return face ? face->text(text) : QString();
    };
    const QList<QToolButton *> buttons = field().findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(spoken(&field(), QAccessible::Name), u"Filter");
    EXPECT_EQ(spoken(&field(), QAccessible::Description), u"Shows only the tracks that match what you type.");
    EXPECT_EQ(spoken(buttons.first(), QAccessible::Name), u"Clear Filter");
    set_language(u"ja"_s);
    window->retranslate_ui();
    EXPECT_EQ(filter().count_label()->text(), u"6曲中3曲");
    EXPECT_EQ(field().placeholderText(), u"絞り込み");
    EXPECT_EQ(spoken(&field(), QAccessible::Name), u"絞り込み");
    EXPECT_EQ(spoken(&field(), QAccessible::Description), u"入力した条件に合う曲だけを表示します。");
    EXPECT_EQ(spoken(buttons.first(), QAccessible::Name), u"絞り込みを解除");
    set_language(u"en"_s);
    window->retranslate_ui();
    // Sorting sorts every row and the filter stays: Song 6 to Song 1, the Keep rows now odd.
    window->model().sort(column_of("title"), Qt::DescendingOrder);
    EXPECT_EQ(column("title").first(), u"Song 6");
    EXPECT_EQ(hidden_rows(), (QList<int>{0, 2, 4}));
    window->model().sort(column_of("title"), Qt::AscendingOrder);
    EXPECT_EQ(hidden_rows(), (QList<int>{1, 3, 5}));

    // A query that cannot be read marks the field, says why, and keeps the rows shown.
    field().setText(field().text() + u" rating>=x"_s);
    EXPECT_EQ(filter().error(), u"“x” is not a number for rating.");
    EXPECT_TRUE(field().toolTip().startsWith(filter().error()));
    EXPECT_FALSE(field().styleSheet().isEmpty());
    EXPECT_EQ(hidden_rows(), (QList<int>{1, 3, 5}));
    QTest::keyClick(&field(), Qt::Key_Backspace);
    QTest::keyClicks(&field(), u"4"_s);
    EXPECT_EQ(filter().error(), QString());
    EXPECT_TRUE(field().styleSheet().isEmpty());
    EXPECT_EQ(hidden_rows(), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(filter().count_label()->text(), u"0 of 6 tracks");

    // Esc clears the field and gives the table the focus; Down moves to the first row shown.
    QTest::keyClick(&field(), Qt::Key_Escape);
    EXPECT_EQ(field().text(), QString());
    EXPECT_EQ(hidden_rows(), QList<int>());
    EXPECT_FALSE(filter().count_label()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &window->table());
    field().setFocus();
    QTest::keyClicks(&field(), u"song -keep"_s);
    window->table().setCurrentIndex(QModelIndex());
    QTest::keyClick(&field(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), &window->table());
    EXPECT_EQ(window->table().currentIndex().row(), 1);

    // Playback mode: Delete over every row removes only the rows shown.
    window->table().selectAll();
    QTest::keyClick(&window->table(), Qt::Key_Delete);
    EXPECT_EQ(column("artist"), (QStringList{u"Keep"_s, u"Keep"_s, u"Keep"_s}));
    EXPECT_EQ(filter().count_label()->text(), u"0 of 3 tracks");
    EXPECT_EQ(hidden_rows(), (QList<int>{0, 1, 2}));

    // The text stays when another playlist opens; added tracks it does not show are counted.
    field().setText(u"-flac"_s);
    dialogs->texts.enqueue(u"Second"_s);
    window->create_playlist();
    ASSERT_EQ(window->active_playlist(), u"Second");
    EXPECT_EQ(field().text(), u"-flac");
    window->add_paths(
        {files.copy(u"media/plain.mp3"_s, u"a.mp3"_s), files.copy(u"media/plain.flac"_s, u"b.flac"_s)});
    EXPECT_EQ(filter().count_label()->text(), u"1 of 2 tracks");
    EXPECT_EQ(hidden_rows(), QList<int>{1});
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Added 1 track that the filter does not show.");
    window->load_playlist(first_playlist);
    EXPECT_EQ(window->model().rowCount(), 3);
    EXPECT_EQ(filter().count_label()->text(), u"3 of 3 tracks");
}

TEST_F(FilterTest, EditModeCommandsReachOnlyTheRowsShownAndTheFiles)
{
    const QStringList paths = add_six();
    const QJsonObject untouched = read_with_mutagen(paths[1])[u"tags"_s].toObject();
    window->editing().set_enabled(true, false);
    // An unsaved edit of a row the filter will hide: saving under the filter leaves it alone.
    window->model().setData(window->model().index(1, column_of("genre")), u"Hidden edit"_s);
    filter().set_query(u"artist:keep"_s);
    ASSERT_EQ(hidden_rows(), (QList<int>{1, 3, 5}));
    const QStringList albums = column("album"), titles = column("title"), genres = column("genre");
    const QStringList numbers = column("track"), totals = column("tracktotal");

    // Paste of one value over a selection that spans hidden rows, undone exactly.
    select_column("album");
    QApplication::clipboard()->setText(u"Shown"_s);
    QTest::keyClick(&window->table(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(column("album"),
              (QStringList{u"Shown"_s, albums[1], u"Shown"_s, albums[3], u"Shown"_s, albums[5]}));
    window->editing().undo();
    EXPECT_EQ(column("album"), albums);

    // Delete, undone exactly; lines pasted from row 0 go to the rows shown, one after another.
    select_column("title");
    QTest::keyClick(&window->table(), Qt::Key_Delete);
    EXPECT_EQ(column("title"), (QStringList{u""_s, titles[1], u""_s, titles[3], u""_s, titles[5]}));
    window->editing().undo();
    EXPECT_EQ(column("title"), titles);
    window->table().clearSelection();
    window->table().setCurrentIndex(window->model().index(0, column_of("title")));
    QApplication::clipboard()->setText(u"A\nB\nC"_s);
    QTest::keyClick(&window->table(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(column("title"), (QStringList{u"A"_s, titles[1], u"B"_s, titles[3], u"C"_s, titles[5]}));

    // Fill with Ctrl+Enter from the current cell.
    window->model().setData(window->model().index(0, column_of("genre")), u"Jazz"_s);
    select_column("genre");
    QTest::keyClick(&window->table(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(column("genre"),
              (QStringList{u"Jazz"_s, u"Hidden edit"_s, u"Jazz"_s, genres[3], u"Jazz"_s, genres[5]}));

    // Bulk edit after "Select All Tracks", numbering in the order shown, title suffixes.
    dialogs->press_select_all = true;
    dialogs->bulk_edits.enqueue(BulkEditResult{{{u"album"_s, u"Night Drive"_s}}, false, {}});
    window->tag_workflow().open_bulk_edit_dialog();
    EXPECT_EQ(dialogs->select_all_counts, (std::vector<int>{3}));
    EXPECT_EQ(column("album"), (QStringList{u"Night Drive"_s, albums[1], u"Night Drive"_s, albums[3],
                                            u"Night Drive"_s, albums[5]}));
    dialogs->auto_numbers.enqueue(AutoNumberResult{1, 1});
    window->tag_workflow().auto_number_tracks();
    EXPECT_EQ(column("track"), (QStringList{u"01"_s, numbers[1], u"02"_s, numbers[3], u"03"_s, numbers[5]}));
    EXPECT_EQ(column("tracktotal"),
              (QStringList{u"03"_s, totals[1], u"03"_s, totals[3], u"03"_s, totals[5]}));
    window->table().selectAll();
    dialogs->title_suffixes.enqueue(TitleSuffixResult{u"(instrumental)"_s, true});
    window->tag_workflow().append_title_suffix();
    EXPECT_EQ(column("title"), (QStringList{u"A (instrumental)"_s, titles[1], u"B (instrumental)"_s,
                                            titles[3], u"C (instrumental)"_s, titles[5]}));

    // Save with nothing selected writes the unsaved rows shown, and no other.
    window->table().clearSelection();
    window->tag_saving().save_selected_tags();
    EXPECT_EQ(window->model().dirty_rows(), (QSet<int>{1}));
    const QStringList letters = {u"A"_s, u"B"_s, u"C"_s};
    for (int k = 0; k < 3; ++k) {
        const QJsonObject tags =
            read_with_mutagen(window->model().tracks()[2 * k]->path)[u"tags"_s].toObject();
        EXPECT_EQ(tags[u"TIT2"_s].toString(), letters[k] + u" (instrumental)"_s);
        EXPECT_EQ(tags[u"TALB"_s].toString(), u"Night Drive");
        EXPECT_EQ(tags[u"TCON"_s].toString(), u"Jazz");
        EXPECT_EQ(tags[u"TRCK"_s].toString(), u"0%1/03"_s.arg(k + 1));
        EXPECT_EQ(tags[u"TPE1"_s].toString(), u"Keep");
    }
    for (int row : {1, 3, 5})
        EXPECT_EQ(read_with_mutagen(window->model().tracks()[row]->path)[u"tags"_s].toObject(), untouched)
            << row;
}

// Playback mode's star clicks and drag to reorder, and Edit Mode's artwork, under a filter: each
// reaches the rows shown and only them, and the hidden rows' files keep their very tags.
TEST_F(FilterTest, StarsDragAndArtworkReachOnlyTheRowsShown)
{
    window->model().set_tag_columns(
        normalize_tag_columns(Json::parse(R"(["title", "artist", "rating wmp"])")));
    const QStringList paths = add_six();
    std::vector<TrackPtr> tracks = window->model().tracks();
    QJsonObject before[6];
    for (int row : {1, 3, 5})
        before[row] = read_with_mutagen(paths[row]);
    show_window();
    filter().set_query(u"artist:keep"_s);
    ASSERT_EQ(hidden_rows(), (QList<int>{1, 3, 5}));
    SpreadsheetTableView &table = window->table();

    // The fourth star of the second row shown: row 2, saved at once; its hidden neighbours keep theirs.
    const QRect stars = table.visualRect(window->model().index(2, column_of("rating wmp")));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      QPoint(stars.left() + stars.width() * 7 / 10, stars.center().y()));
    EXPECT_EQ(tracks[2]->tag_value(RATING_WMP_KEY), QVariant(4));
    for (int row : {0, 1, 3, 4})
        EXPECT_EQ(tracks[size_t(row)]->tag_value(RATING_WMP_KEY), QVariant(0)) << row;
    EXPECT_FALSE(read_with_mutagen(paths[2])[u"tags"_s].toObject()[u"POPM"_s].toString().isEmpty());

    // Rows 2 to 5 selected and dragged onto row 0: the drag carries the rows shown, 2 and 4.
    window->table().selectionModel()->select(
        QItemSelection(window->model().index(2, 0), window->model().index(5, 2)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    std::unique_ptr<QMimeData> rows(window->model().mimeData(table.selected_cells()));
    const QPoint onto = table.visualRect(window->model().index(0, 0)).center();
    QDragEnterEvent enter(onto, Qt::MoveAction, rows.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(onto, Qt::MoveAction, rows.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table.viewport(), &move);
    QDropEvent drop(onto, Qt::MoveAction, rows.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table.viewport(), &drop);
    EXPECT_EQ(window->model().tracks(),
              (std::vector<TrackPtr>{tracks[2], tracks[4], tracks[0], tracks[1], tracks[3], tracks[5]}));
    EXPECT_EQ(hidden_rows(), (QList<int>{3, 4, 5}));
    EXPECT_EQ(filter().count_label()->text(), u"3 of 6 tracks");

    // Artwork over a column selected across every row, hidden rows included.
    window->editing().set_enabled(true, false);
    select_column("title");
    dialogs->open_files.enqueue({files.copy(u"media/cover.png"_s)});
    window->artwork().set_selected_artwork();
    for (int k : {0, 2, 4})
        EXPECT_EQ(read_with_mutagen(paths[k])[u"pictures"_s].toArray().size(), 1) << k;
    for (int row : {1, 3, 5})
        EXPECT_EQ(read_with_mutagen(paths[row]), before[row]) << row;
}

// Rows of a large playlist are folded on the folding thread: until a row is folded the filter
// leaves it out, and once every row is folded the rows shown are those of a full fold, also when
// a row changed while its batch was out (that batch is dropped and the row folded again).
TEST_F(FilterTest, RowsFoldedOnTheFoldingThreadEndAsAFullFoldWould)
{
    window->editing().set_enabled(true, false);
    PlaylistModel &model = window->model();
    std::vector<TrackPtr> tracks;
    QList<int> expected;
    for (int i = 0; i < 9000; ++i) {
        auto track = std::make_shared<Track>(u"/m/%1.mp3"_s.arg(i), u"%1.mp3"_s.arg(i));
        track->artist = i % 3 == 0 ? u"ｶﾀｵｶ"_s : u"Other"_s;
        tracks.push_back(track);
        if (i % 3 == 0 || i == 1)
            expected << i;
    }
    model.set_tracks(tracks);
    QCoreApplication::processEvents(); // the first batch goes to the folding thread
    filter().set_query(u"artist:カタ"_s);
    EXPECT_LT(filter().shown_count(), 3000); // rows not folded yet are left out for now
    model.setData(model.index(1, column_of("artist")), u"かたおか"_s);
    // The batch that took row 1 before the edit comes back before anything else runs.
    QThread::msleep(300);
    QCoreApplication::sendPostedEvents();
    while (filter().folding())
        QCoreApplication::processEvents();
    EXPECT_EQ(filter().shown_rows(), expected);
    EXPECT_EQ(filter().count_label()->text(), u"3001 of 9000 tracks");
}

// Numbers are read once per row, ahead of the keystrokes; a field that is no column announces no
// row when it changes, yet the next query must see its new value, after an edit and after undo.
TEST_F(FilterTest, NumbersOfFieldsThatAreNoColumnFollowTheirEdits)
{
    add_six();
    window->editing().set_enabled(true, false);
    PlaylistModel &model = window->model();
    ASSERT_FALSE(model.column_for_key(u"year"_s).has_value());
    const QList<int> every_row = {0, 1, 2, 3, 4, 5};
    model.apply_bulk_values(every_row, {{u"year"_s, u"1990"_s}});
    filter().set_query(u"year>=2000"_s);
    EXPECT_EQ(hidden_rows(), every_row);
    filter().set_query(QString());

    model.apply_bulk_values({0, 2}, {{u"year"_s, u"2001"_s}});
    filter().set_query(u"year>=2000"_s);
    EXPECT_EQ(hidden_rows(), (QList<int>{1, 3, 4, 5}));
    filter().set_query(QString());

    window->editing().undo();
    while (filter().folding())
        QCoreApplication::processEvents();
    filter().set_query(u"year>=2000"_s);
    EXPECT_EQ(hidden_rows(), every_row);
}

} // namespace

// A large playlist is tested by two threads at a keystroke, a chunk of rows at a time: the rows
// shown, typed from nothing and narrowed letter by letter, are those the query finds row by row.
TEST_F(FilterTest, ManyRowsTestedOnTwoThreadsShowWhatTheQueryFinds)
{
    PlaylistModel &model = window->model();
    std::vector<TrackPtr> tracks;
    for (int i = 0; i < 30000; ++i) {
        auto track = std::make_shared<Track>(u"/m/%1.mp3"_s.arg(i), u"%1.mp3"_s.arg(i));
        track->artist =
            i % 7 == 0 ? u"The Beatles"_s : (i % 5 == 0 ? u"Beyoncé"_s : u"Other %1"_s.arg(i % 11));
        track->set_tag_value(u"year"_s, QString::number(1960 + i % 60));
        tracks.push_back(track);
    }
    model.set_tracks(tracks);
    while (filter().folding())
        QCoreApplication::processEvents();
    const QStringList keys = [&] {
        QStringList columns;
        for (const TableColumn &column : model.columns()) {
            if (column.key != u"number")
                columns << column.key;
        }
        return columns;
    }();
    for (const QString &text : {u"b"_s, u"be"_s, u"bea"_s, u"o"_s, u"year:1990..1999 | beyo"_s}) {
        ASSERT_TRUE(filter().set_query(text));
        std::optional<TrackQuery> query = TrackQuery::parse(text);
        query->bind(keys);
        QList<int> expected;
        for (int row = 0; row < int(tracks.size()); ++row) {
            const Track &track = *model.tracks()[size_t(row)];
            if (query->matches(track, folded_search_text(track, keys)))
                expected << row;
        }
        EXPECT_GT(expected.size(), 1000) << qPrintable(text);
        EXPECT_EQ(filter().shown_rows(), expected) << qPrintable(text);
    }
}

// The filter's per-row texts and numbers live in one buffer and in columns: after any mix of
// writes, inserted and removed rows, forgotten rows, a new order and compacting, every row still
// reads exactly what a plain list of per-row records holds.
TEST(FoldedRowsTest, RowsReadWhatAPlainListHoldsThroughEveryChange)
{
    struct Row
    {
        const Track *track = nullptr;
        QString text;
        double year = 0;
    };
    std::vector<Row> expected(40);
    FoldedRows rows;
    rows.assign(expected.size());
    const Track tracks[3] = {Track(u"/a.mp3"_s, u"a.mp3"_s), Track(u"/b.mp3"_s, u"b.mp3"_s),
                             Track(u"/c.mp3"_s, u"c.mp3"_s)};
    std::mt19937 random(11);
    const auto write = [&](size_t row, int n) {
        const Row record{&tracks[n % 3], u"text %1 ヴ\x1f%2"_s.arg(n).arg(QString(n % 7, u'x')),
                         double(1900 + n)};
        TrackNumbers numbers;
        numbers.values.fill(std::numeric_limits<double>::quiet_NaN());
        numbers.values[4] = record.year; // any field: the columns are kept alike
        rows.set(row, record.track, record.text, numbers, 1);
        expected[row] = record;
    };
    const auto check = [&](const char *step) {
        ASSERT_EQ(rows.size(), expected.size()) << step;
        for (size_t row = 0; row < expected.size(); ++row) {
            EXPECT_EQ(rows.track(row), expected[row].track) << step << " row " << row;
            EXPECT_EQ(rows.text(row).toString(), expected[row].track ? expected[row].text : QString())
                << step << " row " << row;
            // The numbers of a row not folded are never read.
            const double year = rows.numbers().columns[4][row];
            if (expected[row].track) {
                EXPECT_EQ(year, expected[row].year) << step << " row " << row;
            }
        }
    };
    for (size_t row = 0; row < expected.size(); ++row)
        write(row, int(row));
    check("written");
    for (int round = 0; round < 200; ++round) {
        const size_t row = random() % expected.size();
        switch (random() % 6) {
        case 0:
        case 1:
            write(row, int(random() % 1000));
            break;
        case 2:
            rows.forget(row);
            expected[row] = {};
            break;
        case 3:
            rows.insert(row, 2);
            expected.insert(expected.begin() + qsizetype(row), 2, Row{});
            break;
        case 4:
            if (expected.size() > 10) {
                rows.erase(row, std::min(row + 3, expected.size()));
                expected.erase(expected.begin() + qsizetype(row),
                               expected.begin() + qsizetype(std::min(row + 3, expected.size())));
            }
            break;
        case 5: {
            // A new order, with one row whose record is gone.
            std::vector<qint64> from(expected.size());
            std::iota(from.begin(), from.end(), 0);
            std::shuffle(from.begin(), from.end(), random);
            from[0] = -1;
            std::vector<Row> moved(expected.size());
            for (size_t i = 1; i < from.size(); ++i)
                moved[i] = expected[size_t(from[i])];
            rows.reorder(from);
            expected = std::move(moved);
            break;
        }
        }
        if (round % 25 == 0 || rows.wants_compacting()) {
            check("before compacting");
            rows.compact();
        }
        check("changed");
    }
}

// Batches that come back from the folding thread while the GUI thread is busy are handed back one
// per turn of the event loop, in the order given and folded, so that a key or a paint waits for
// one batch at most.
TEST(TrackFolderTest, BatchesThatCameBackTogetherAreHandedBackOnePerTurn)
{
    std::vector<int> received;
    QStringList texts;
    TrackFolder folder([&](FoldBatch &batch) {
        received.push_back(batch.rows.front().row);
        texts << batch.text(batch.rows.front()).toString();
    });
    Track track(u"/music/Song.flac"_s, u"Song.flac"_s);
    track.artist = u"ｶﾀｶﾅ"_s;
    for (int n = 0; n < 3; ++n) {
        FoldBatch batch;
        batch.keys = {u"artist"_s};
        batch.rows.push_back({n, &track, 0, 0, {}});
        batch.copies.push_back(track);
        folder.fold(std::move(batch));
    }
    // Not a turn of the event loop meanwhile: the three come back together.
    QThread::msleep(300);
    for (int turn = 0; turn < 10 && folder.in_flight() > 0; ++turn) {
        const size_t before = received.size();
        QCoreApplication::processEvents();
        EXPECT_LE(received.size(), before + 1) << "turn " << turn;
    }
    EXPECT_EQ(received, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(folder.in_flight(), 0);
    for (const QString &text : texts)
        EXPECT_TRUE(text.contains(folded_search_text(track, {u"artist"_s}))) << qPrintable(text);
}
