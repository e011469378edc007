/*
 * Checks PlaylistModel, a Qt item model over shared Track records. The tests cover the column
 * layout taken from tag columns, how cells show and normalise values, an undo/redo history of cell
 * edits with nested groups and recorded actions, and a separate undo list for structural
 * operations. They also cover natural stable sorting and drag and drop driven by a JSON list of
 * row numbers. Each test runs under QAbstractItemModelTester in warning mode, and a message
 * handler collects its complaints. At teardown every complaint must be the one row-renumbering
 * check described below.
 */
#include "core/playlist_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>

#include <functional>
#include <stdexcept>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

TrackPtr track(const QString &title)
{
    // The path and file name are both derived from the title; only the title field is set, so
    // artist and the other tags start empty.
    auto record = std::make_shared<Track>(u"/music/"_s + title + u".mp3"_s, title + u".mp3"_s);
    record->title = title;
    return record;
}

std::vector<TrackPtr> tracks(const QStringList &titles)
{
    std::vector<TrackPtr> list;
    for (const QString &title : titles)
        list.push_back(track(title));
    return list;
}

// As after a save of every changed row.
void mark_all_saved(PlaylistModel &model)
{
    // The rows are copied into a list first, since each mark_row_saved call takes its row out of
    // dirty_rows.
    for (const int row : QList<int>(model.dirty_rows().begin(), model.dirty_rows().end()))
        model.mark_row_saved(row);
}

QStringList titles(const PlaylistModel &model)
{
    QStringList result;
    for (const TrackPtr &record : model.tracks())
        result << record->title;
    return result;
}

// The model tester expects the data of column 0 to move with its row when rows are removed;
// the "#" column shows the row number, so removals renumber it on purpose. Failures are collected
// and every one must be that check.
QStringList g_tester_failures;
void collect_tester_messages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only warnings and worse are kept, because the tester in Warning mode reports its failures
    // that way; debug and info output are ignored.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_tester_failures << message;
}

class PlaylistModelTest : public ::testing::Test
{
protected:
    PlaylistModelTest()
    {
        g_tester_failures.clear();
        previous_handler = qInstallMessageHandler(collect_tester_messages);
        // These five tag columns give the layout checked in ColumnsAndCells: the number column
        // first, then these columns, then four fixed columns.
        model.set_tag_columns(
            normalize_tag_columns(Json::parse(R"(["title", "artist", "rating wmp", "comment", "track"])")));
    }
    // value() on the optional makes an unknown key throw std::bad_optional_access instead of
    // yielding a column.
    int column(const char *key) { return model.column_for_key(QString::fromUtf8(key)).value(); }
    bool edit(int row, const char *key, const QVariant &value)
    {
        // Writes with EditRole, the role an item editor uses, and returns whether the model
        // accepted the value.
        return model.setData(model.index(row, column(key)), value, Qt::EditRole);
    }

    ~PlaylistModelTest() override
    {
        qInstallMessageHandler(previous_handler);
        for (const QString &failure : std::as_const(g_tester_failures)) {
            // Any complaint other than the tester's row-0 data check fails the test that caused
            // it.
            EXPECT_TRUE(failure.contains(u"model->index(start, 0, c.parent)"_s)) << failure.toStdString();
        }
    }

    QtMessageHandler previous_handler = nullptr;
    PlaylistModel model;
    // The tester is declared after the model, so it is built after the model and destroyed before
    // it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(PlaylistModelTest, ColumnsAndCells)
{
    QStringList keys;
    for (const TableColumn &c : model.columns())
        keys << c.key;
    EXPECT_EQ(keys,
              (QStringList{u"number"_s, u"title"_s, u"artist"_s, u"rating wmp"_s, u"comment"_s, u"track"_s,
                           u"filename"_s, u"codec"_s, u"quality_text"_s, u"duration_text"_s}));
    // A column number past the end gives an empty key rather than failing.
    EXPECT_EQ(model.column_key(99), u"");

    model.set_tracks(tracks({u"A"_s, u"B"_s}));
    model.tracks()[1]->set_tag_value(RATING_WMP_KEY, 3);
    // Column 0 shows the one-based row number, so row 1 reads 2. The vertical header is also
    // one-based, giving 5 for section 4.
    EXPECT_EQ(model.data(model.index(1, 0)), QVariant(2));
    // A stored rating of 3 is displayed as three filled stars out of five, while EditRole returns
    // the plain number.
    EXPECT_EQ(model.data(model.index(1, column("rating wmp"))), QVariant(u"★★★☆☆"_s));
    EXPECT_EQ(model.data(model.index(1, column("rating wmp")), Qt::EditRole), QVariant(3));
    EXPECT_EQ(model.data(model.index(0, column("track")), Qt::TextAlignmentRole),
              QVariant(int(Qt::AlignCenter)));
    EXPECT_EQ(model.data(model.index(0, column("title")), Qt::UserRole).value<TrackPtr>(), model.tracks()[0]);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal), QVariant(u"Title"_s));
    EXPECT_EQ(model.headerData(4, Qt::Vertical), QVariant(5));
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(model.index(0, column("title"))).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(QModelIndex()).testFlag(Qt::ItemIsDropEnabled));
    // removeRows refuses and the rows stay; rows are taken out through remove_rows instead.
    EXPECT_FALSE(model.removeRows(0, 1));
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(PlaylistModelTest, SetDataNormalisesAndFollowsTheChangeRule)
{
    model.set_tracks(tracks({u"A"_s}));
    QSignalSpy changed(&model, &PlaylistModel::tracksChanged);
    const std::pair<QVariant, int> ratings[] = {
        {u"★★★☆☆"_s, 3}, {u"4"_s, 4}, {u"9"_s, 5}, {u"-2"_s, 0}, {u"2"_s, 2}, {u"x"_s, 0}, {u" 1 "_s, 1},
    };
    for (const auto &[value, stars] : ratings) {
        EXPECT_TRUE(edit(0, "rating wmp", value));
        EXPECT_EQ(model.tracks()[0]->tag_value(RATING_WMP_KEY), QVariant(stars))
            << value.toString().toStdString();
    }
    EXPECT_TRUE(edit(0, "comment", u"  note "_s));
    EXPECT_EQ(model.tracks()[0]->tag_value(u"comment"_s), QVariant(u"note"_s));
    // An empty value takes the tag out of custom_tags instead of storing an empty string, and the
    // row is marked dirty.
    EXPECT_TRUE(edit(0, "comment", u""_s));
    EXPECT_FALSE(model.tracks()[0]->custom_tags.contains(u"comment"));
    EXPECT_TRUE(model.dirty_rows().contains(0));

    // The same value again: accepted, but nothing recorded, marked or announced.
    mark_all_saved(model);
    const int undo_before = model.undo_count();
    const qsizetype signals_before = changed.size();
    EXPECT_TRUE(edit(0, "title", u"A"_s));
    EXPECT_EQ(model.undo_count(), undo_before);
    EXPECT_TRUE(model.dirty_rows().isEmpty());
    EXPECT_EQ(changed.size(), signals_before);

    // The number column, a non-edit role and the read-only codec column are all refused.
    EXPECT_FALSE(model.setData(model.index(0, 0), 5, Qt::EditRole));
    EXPECT_FALSE(model.setData(model.index(0, column("title")), u"B"_s, Qt::DisplayRole));
    EXPECT_FALSE(model.setData(model.index(0, column("codec")), u"B"_s, Qt::EditRole));
}

TEST_F(PlaylistModelTest, EditHistoryLimitsAndGroups)
{
    model.set_tracks(tracks({u"A"_s, u"B"_s}));
    QSignalSpy available(&model, &PlaylistModel::undoAvailabilityChanged);
    const int limit = PlaylistModel::EDIT_HISTORY_LIMIT;
    // One edit more than the limit pushes out the oldest step. If the limit were 3, edits A1..A4
    // would keep only A1→A2, A2→A3 and A3→A4, so undoing everything would stop at A1.
    for (int i = 1; i <= limit + 1; ++i)
        edit(0, "title", u"A%1"_s.arg(i));
    EXPECT_EQ(model.undo_count(), limit);
    for (int i = 0; i < limit; ++i)
        EXPECT_TRUE(model.undo_last_edit());
    EXPECT_EQ(model.tracks()[0]->title, u"A1"); // the first edit is out of reach
    EXPECT_FALSE(model.undo_last_edit());
    // The last availability signal carries false once nothing is left to undo.
    EXPECT_EQ(available.last().first().toBool(), false);

    // The inner group merges into the outer one, so three edits on two rows become one step. An
    // extra end_edit_group with no open group does nothing.
    model.begin_edit_group();
    model.begin_edit_group();
    edit(1, "title", u"B1"_s);
    edit(1, "title", u"B2"_s);
    model.end_edit_group();
    edit(0, "artist", u"X"_s);
    model.end_edit_group();
    model.end_edit_group(); // unbalanced: ignored
    EXPECT_EQ(model.undo_count(), 1);
    EXPECT_TRUE(model.undo_last_edit());
    EXPECT_EQ(model.tracks()[1]->title, u"B");
    EXPECT_EQ(model.tracks()[0]->artist, u"");

    model.begin_edit_group();
    // Clearing inside a group leaves no step behind, even after the group is closed.
    model.clear_undo_history();
    model.end_edit_group();
    EXPECT_EQ(model.undo_count(), 0);
}

// Redo re-applies what undo took back, step by step and group by group; a new edit, clearing the
// history or any structural operation empties the redo list, while a void edit does not.
TEST_F(PlaylistModelTest, RedoReappliesUndoneStepsUntilANewEdit)
{
    model.set_tracks(tracks({u"A"_s, u"B"_s, u"C"_s}));
    QSignalSpy redo_available(&model, &PlaylistModel::redoAvailabilityChanged);
    EXPECT_FALSE(model.redo_last_edit());
    // This builds three steps: a title edit, a group of three cell edits, and an artist edit. The
    // two undos below take back the artist edit and the whole group, leaving two redo steps.
    edit(0, "title", u"A1"_s);
    model.begin_edit_group();
    edit(1, "title", u"B1"_s);
    edit(1, "title", u"B2"_s);
    edit(2, "rating wmp", 4);
    model.end_edit_group();
    edit(0, "artist", u"X"_s);

    EXPECT_TRUE(model.undo_last_edit());
    EXPECT_TRUE(model.undo_last_edit());
    EXPECT_EQ(model.redo_count(), 2);
    EXPECT_EQ(redo_available.last().first().toBool(), true);
    EXPECT_EQ(titles(model), (QStringList{u"A1"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(model.tracks()[2]->tag_value(u"rating wmp"_s).toInt(), 0);
    // The rows are marked saved so that the redo shows what it marks itself: only rows 1 and 2,
    // with a single tracksChanged for the whole group.
    mark_all_saved(model);

    QSignalSpy changed(&model, &PlaylistModel::tracksChanged);
    EXPECT_TRUE(model.redo_last_edit()); // the group comes back whole
    EXPECT_EQ(titles(model), (QStringList{u"A1"_s, u"B2"_s, u"C"_s}));
    EXPECT_EQ(model.tracks()[2]->tag_value(u"rating wmp"_s).toInt(), 4);
    EXPECT_EQ(model.dirty_rows(), (QSet<int>{1, 2}));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.undo_count(), 2);
    EXPECT_EQ(model.redo_count(), 1);
    EXPECT_TRUE(model.redo_last_edit());
    EXPECT_EQ(model.tracks()[0]->artist, u"X");
    EXPECT_FALSE(model.redo_last_edit());
    EXPECT_EQ(redo_available.last().first().toBool(), false);

    // Undo after redo goes back to the state before the group again.
    EXPECT_TRUE(model.undo_last_edit());
    EXPECT_TRUE(model.undo_last_edit());
    EXPECT_EQ(titles(model), (QStringList{u"A1"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(model.tracks()[0]->artist, u"");

    // For each case the model is rebuilt, three edits are made and two are undone, so two redo
    // steps exist before the step runs. redo_left is how many should remain afterwards.
    struct Case
    {
        const char *what;
        std::function<void()> step;
        int redo_left;
    };
    const std::vector<Case> cases = {
        {"writing the value a cell holds", [&] { edit(0, "title", u"A1"_s); }, 2},
        {"an empty group",
         [&] {
             model.begin_edit_group();
             model.end_edit_group();
         },
         2},
        {"a new edit", [&] { edit(2, "title", u"C1"_s); }, 0},
        {"clearing the history", [&] { model.clear_undo_history(); }, 0},
        {"removing a row", [&] { model.remove_rows({2}); }, 0},
        {"sorting", [&] { model.sort(column("title"), Qt::DescendingOrder); }, 0},
        {"appending", [&] { model.append_tracks(tracks({u"D"_s})); }, 0},
    };
    for (const Case &c : cases) {
        model.set_tracks(tracks({u"A"_s, u"B"_s, u"C"_s}));
        edit(0, "title", u"A1"_s);
        edit(1, "title", u"B1"_s);
        edit(1, "artist", u"Y"_s);
        model.undo_last_edit();
        model.undo_last_edit();
        ASSERT_EQ(model.redo_count(), 2) << c.what;
        c.step();
        EXPECT_EQ(model.redo_count(), c.redo_left) << c.what;
    }
}

// A step that is no cell change (files renamed on disk) is taken back and re-applied by its own
// action; one that fails stays where it was and changes nothing.
TEST_F(PlaylistModelTest, RecordedActionsUndoAndRedo)
{
    model.set_tracks(tracks({u"A"_s, u"B"_s}));
    // Rename is a step that is not a cell change. Its undo throws when fail is set, standing in
    // for a file operation that fails.
    struct Rename : PlaylistModel::ReversibleAction
    {
        TrackPtr track;
        QString before, after;
        bool fail = false;
        void undo() override
        {
            if (fail)
                throw std::runtime_error("locked");
            track->filename = before;
        }
        void redo() override { track->filename = after; }
    };
    auto action = std::make_shared<Rename>();
    action->track = model.tracks()[1];
    action->before = u"B.mp3"_s;
    action->after = u"B2.mp3"_s;
    // The rename is applied by hand and then recorded for row 1 on top of a normal title edit,
    // which makes two undo steps.
    action->track->filename = action->after;
    edit(0, "title", u"A1"_s);
    mark_all_saved(model);
    model.record_action(action, {1});
    EXPECT_EQ(model.undo_count(), 2);

    action->fail = true;
    // The exception reaches the caller, and the failed step stays on the undo list, with nothing
    // moved to redo and the filename unchanged.
    EXPECT_THROW(model.undo_last_edit(), std::runtime_error);
    EXPECT_EQ(model.undo_count(), 2);
    EXPECT_EQ(model.redo_count(), 0);
    EXPECT_EQ(model.tracks()[1]->filename, u"B2.mp3");

    action->fail = false;
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    // A successful undo restores the old name, leaves row 1 clean, and announces one dataChanged
    // for row 1. Redo re-applies only the rename, so the title edit below it stays.
    EXPECT_TRUE(model.undo_last_edit());
    EXPECT_EQ(model.tracks()[1]->filename, u"B.mp3");
    EXPECT_FALSE(model.dirty_rows().contains(1)); // done on disk: nothing left to save
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(cells[0][0].value<QModelIndex>().row(), 1);
    EXPECT_TRUE(model.redo_last_edit());
    EXPECT_EQ(model.tracks()[1]->filename, u"B2.mp3");
    EXPECT_EQ(model.tracks()[0]->title, u"A1");
    EXPECT_EQ(model.undo_count(), 2);
}

// Cells written inside an edit group are announced once, when the outermost group ends: one
// rectangle over every changed cell and one tracksChanged. The records change at once.
TEST_F(PlaylistModelTest, AnEditGroupIsAnnouncedOnceWhenItEnds)
{
    model.set_tracks(tracks({u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    QSignalSpy changed(&model, &PlaylistModel::tracksChanged);
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    model.begin_edit_group();
    model.begin_edit_group();
    edit(1, "title", u"B1"_s);
    edit(3, "title", u"D1"_s);
    model.end_edit_group();
    edit(2, "artist", u"Z"_s);
    // Writing the value a cell already holds adds nothing to the announced area.
    edit(2, "title", u"C"_s); // the value it holds: no change
    EXPECT_EQ(model.tracks()[1]->title, u"B1");
    EXPECT_TRUE(model.dirty_rows().contains(3));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(cells.size(), 0);
    model.end_edit_group();
    ASSERT_EQ(changed.size(), 1);
    ASSERT_EQ(cells.size(), 1);
    // The announced rectangle spans from the smallest to the largest changed row and column: rows
    // 1 to 3, from title to artist. It includes cells in between that did not change.
    EXPECT_EQ(cells[0][0].value<QModelIndex>(), model.index(1, column("title")));
    EXPECT_EQ(cells[0][1].value<QModelIndex>(), model.index(3, column("artist")));

    // A group that changed nothing announces nothing; one undo takes back the whole group and
    // announces the rectangle of what it restored.
    model.begin_edit_group();
    // A group holding only a void edit announces nothing and adds no step, so the single undo step
    // is still the earlier group.
    edit(0, "title", u"A"_s);
    model.end_edit_group();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.undo_count(), 1);
    cells.clear();
    EXPECT_TRUE(model.undo_last_edit());
    EXPECT_EQ(titles(model), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    EXPECT_EQ(model.tracks()[2]->artist, u"");
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(cells[0][0].value<QModelIndex>(), model.index(1, column("title")));
    EXPECT_EQ(cells[0][1].value<QModelIndex>(), model.index(3, column("artist")));

    // Changes written before the history is cleared inside a group are still announced.
    model.begin_edit_group();
    edit(0, "title", u"A2"_s);
    model.clear_undo_history();
    // The undo above emitted one tracksChanged, and the clear emits the group's pending one at
    // once, making three. Ending the group then adds no further signal.
    EXPECT_EQ(changed.size(), 3);
    model.end_edit_group();
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(PlaylistModelTest, StructuralOperationsAndTheirHistories)
{
    model.set_tracks(tracks({u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    edit(0, "title", u"A!"_s);
    // The duplicate 2 and the out-of-range 9 are ignored, so rows 0 and 2 go. The removal also
    // drops the cell-edit history and the dirty marks.
    model.remove_rows({2, 2, 9, 0});
    EXPECT_EQ(titles(model), (QStringList{u"B"_s, u"D"_s}));
    EXPECT_EQ(model.undo_count(), 0);
    EXPECT_TRUE(model.dirty_rows().isEmpty());
    // The playlist undo brings back the same record objects, so a value written to record B after
    // the removal survives the undo.
    model.tracks()[0]->set_tag_value(RATING_WMP_KEY, 4);
    EXPECT_TRUE(model.undo_last_playlist_operation());
    EXPECT_EQ(titles(model), (QStringList{u"A!"_s, u"B"_s, u"C"_s, u"D"_s}));
    EXPECT_EQ(model.tracks()[1]->tag_value(RATING_WMP_KEY), QVariant(4)); // records keep their values

    // Appending cannot be undone and empties the playlist undo list, leaving five rows.
    model.append_tracks(tracks({u"E"_s}));
    EXPECT_EQ(model.playlist_undo_count(), 0); // appending is not undoable and drops the history
    // Five removals empty the list. The sixth has nothing to remove and records no step, since
    // five undos bring back all five rows. That also means UNDO_LIMIT is 5 here.
    for (int i = 0; i < 6; ++i)
        model.remove_rows({0});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.playlist_undo_count(), PlaylistModel::UNDO_LIMIT);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(model.undo_last_playlist_operation());
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_FALSE(model.undo_last_playlist_operation());

    EXPECT_EQ(model.clear_tracks(), 5);
    // Clearing returns how many rows went. An empty clear returns 0 and records no step, so the
    // undo below restores the five rows.
    EXPECT_EQ(model.clear_tracks(), 0);
    EXPECT_TRUE(model.undo_last_playlist_operation());
    EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(PlaylistModelTest, SortIsNaturalStableAndRemapsDirtyRows)
{
    model.set_tracks(tracks({u"Track 10"_s, u"track"_s, u"Track 2"_s, u"Track 1"_s}));
    const int title = column("title");
    model.sort(title, Qt::AscendingOrder);
    // Titles compare naturally: a shorter prefix comes first, and digit runs compare as numbers,
    // so 2 sorts before 10.
    EXPECT_EQ(titles(model), (QStringList{u"track"_s, u"Track 1"_s, u"Track 2"_s, u"Track 10"_s}));

    model.set_tracks(tracks({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
    const QStringList numbers = {u"10"_s, u"1/2"_s, u"9"_s, u"10"_s, u"A"_s};
    for (int row = 0; row < 5; ++row)
        model.tracks()[row]->track_number = numbers[row];
    edit(1, "artist", u"B"_s); // marks "b" dirty
    model.sort(column("track"), Qt::AscendingOrder);
    // Ties such as a and d, both "10", keep their order in both directions, so descending is not
    // ascending reversed. The dirty mark follows record b to its new row.
    EXPECT_EQ(titles(model), (QStringList{u"c"_s, u"a"_s, u"d"_s, u"b"_s, u"e"_s}));
    EXPECT_EQ(model.dirty_rows(), QSet<int>{3}); // the mark stays with "b"
    model.sort(column("track"), Qt::DescendingOrder);
    EXPECT_EQ(titles(model), (QStringList{u"e"_s, u"b"_s, u"a"_s, u"d"_s, u"c"_s})); // ties keep their order
    EXPECT_EQ(model.playlist_undo_count(), 2);

    // Already sorted: no snapshot, but the edit history goes and tracksChanged is emitted.
    edit(0, "artist", u"X"_s);
    QSignalSpy changed(&model, &PlaylistModel::tracksChanged);
    // Sorting rows that are already in order takes no snapshot, but it still clears the edit
    // history and emits tracksChanged.
    model.sort(column("track"), Qt::DescendingOrder);
    EXPECT_EQ(model.playlist_undo_count(), 2);
    EXPECT_EQ(model.undo_count(), 0);
    EXPECT_EQ(changed.size(), 1);

    // Sorting by the number column ascending is a no-op, while descending reverses the current
    // rows.
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(model.playlist_undo_count(), 2);
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(titles(model), (QStringList{u"c"_s, u"d"_s, u"a"_s, u"b"_s, u"e"_s}));
}

TEST_F(PlaylistModelTest, DragAndDropReorders)
{
    const auto drop = [&](const QByteArray &payload, int row, const QModelIndex &parent = {}) {
        QMimeData data;
        // The payload is the JSON list of source rows, and a move is requested at the given row
        // under the given parent.
        data.setData(INTERNAL_MIME, payload);
        return model.dropMimeData(&data, Qt::MoveAction, row, 0, parent);
    };
    const std::pair<int, QStringList> cases[] = {
        {4, {u"A"_s, u"D"_s, u"B"_s, u"C"_s, u"E"_s, u"F"_s}},
        {-1, {u"A"_s, u"D"_s, u"E"_s, u"F"_s, u"B"_s, u"C"_s}},
        {0, {u"B"_s, u"C"_s, u"A"_s, u"D"_s, u"E"_s, u"F"_s}},
    };
    for (const auto &[row, expected] : cases) {
        model.set_tracks(tracks({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}));
        EXPECT_TRUE(drop("[2, 1]", row)) << row;
        EXPECT_EQ(titles(model), expected) << row;
        EXPECT_EQ(model.playlist_undo_count(), 1);
    }
    // Dropping rows 1 and 2 at 1, 2 or 3 leaves the order unchanged, so the drop is refused and
    // records nothing.
    for (const int row : {1, 2, 3}) {
        model.set_tracks(tracks({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}));
        EXPECT_FALSE(drop("[1, 2]", row)) << row;
        EXPECT_EQ(model.playlist_undo_count(), 0);
    }
    model.set_tracks(tracks({u"A"_s, u"B"_s, u"C"_s}));
    // With row -1 and an item as parent, the rows go before that item's row: moving A before C
    // gives B A C.
    EXPECT_TRUE(drop("[0, 7]", -1, model.index(2, 1))); // onto an item; the missing row is ignored
    EXPECT_EQ(titles(model), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
    // Text that is not JSON, an empty list, or entries that are not integers are refused.
    EXPECT_FALSE(drop("not json", 0));
    EXPECT_FALSE(drop("[]", 0));
    EXPECT_FALSE(drop("[\"1\"]", 0));

    QMimeData foreign;
    foreign.setText(u"1"_s);
    EXPECT_FALSE(model.dropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    // Data without the internal format is refused for a move, while IgnoreAction is accepted.
    EXPECT_TRUE(model.dropMimeData(&foreign, Qt::IgnoreAction, 0, 0, {}));

    std::unique_ptr<QMimeData> data(
        model.mimeData({model.index(2, 0), model.index(0, 3), model.index(2, 1)}));
    EXPECT_EQ(data->formats(), QStringList{INTERNAL_MIME});
    EXPECT_EQ(data->data(INTERNAL_MIME), "[0, 2]");
}

} // namespace
