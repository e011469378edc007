/*
 * A QTableView for the playlist model that works like a spreadsheet in edit mode and as a
 * drag-and-drop track list in browse mode; set_editing_enabled switches between the two. Keys,
 * mouse clicks and signals from the SpreadsheetDelegate it owns lead to cell writes, such as fill,
 * paste and clear, that are bracketed in the model's edit groups. The selection is recorded in
 * captured_ when typing or an editor begins, so a Ctrl+Enter fill reaches the cells selected
 * before the edit; closing an editor or leaving edit mode clears that record. Requests the view
 * does not carry out itself, such as row deletion, undo, lyrics and dropped files, go out as
 * signals.
 */
#include "ui/table/spreadsheet_table_view.h"

#include "core/playlist_model.h"
#include "ui/table/spreadsheet_delegate.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <set>
#include <vector>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// The cells as a selection of as few ranges as runs of adjacent rows in one column allow: the view
// asks the selection about every cell it paints, and thousands of one-cell ranges make each
// question slow.
QItemSelection selection_of(const QList<QPersistentModelIndex> &cells)
{
    // The pairs are (column, row), so sorting puts each column's rows together in ascending order.
    std::vector<std::pair<int, int>> positions; // (column, row)
    positions.reserve(std::size_t(cells.size()));
    const QAbstractItemModel *model = nullptr;
    for (const QPersistentModelIndex &cell : cells) {
        // Persistent indexes whose row or column has been removed are invalid and are skipped.
        if (!cell.isValid())
            continue;
        model = cell.model();
        positions.emplace_back(cell.column(), cell.row());
    }
    QItemSelection selection;
    // When no cell is valid, the model stays unknown and the selection stays empty.
    if (!model)
        return selection;
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (std::size_t start = 0; start < positions.size();) {
        std::size_t end = start + 1;
        // A run grows while the next pair is in the same column and one row lower: rows 5, 6, 7
        // and 9 of column 2 give the ranges 5–7 and 9–9.
        while (end < positions.size() && positions[end].first == positions[start].first &&
               positions[end].second == positions[end - 1].second + 1)
            ++end;
        const auto [column, top] = positions[start];
        selection.append(
            QItemSelectionRange(model->index(top, column), model->index(positions[end - 1].second, column)));
        start = end;
    }
    return selection;
}

} // namespace

SpreadsheetTableView::SpreadsheetTableView(QWidget *parent)
    : QTableView(parent), delegate_(new SpreadsheetDelegate(this))
{
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setAlternatingRowColors(true);
    setMouseTracking(true);
    // Typing records the selection before the editor opens, so a record is taken here only when
    // none exists yet.
    connect(delegate_, &SpreadsheetDelegate::editorCreated, this, [this] {
        if (captured_.isEmpty())
            capture_selection();
    });
    connect(delegate_, &SpreadsheetDelegate::fillSelectionRequested, this,
            &SpreadsheetTableView::fill_selection_with_value);
    connect(delegate_, &SpreadsheetDelegate::editGroupStarted, this, [this] {
        if (PlaylistModel *model = playlist_model())
            model->begin_edit_group();
    });
    connect(delegate_, &SpreadsheetDelegate::editGroupFinished, this, [this] {
        if (PlaylistModel *model = playlist_model())
            model->end_edit_group();
    });
    connect(delegate_, &SpreadsheetDelegate::undoRequested, this, &SpreadsheetTableView::undoRequested);
    // Every closed editor, committed or not, ends the recorded selection.
    connect(delegate_, &QAbstractItemDelegate::closeEditor, this, [this] { captured_.clear(); });
    // The view starts in browse mode.
    set_editing_enabled(false);
}

PlaylistModel *SpreadsheetTableView::playlist_model() const
{
    return qobject_cast<PlaylistModel *>(model());
}

QString SpreadsheetTableView::key_at(const QModelIndex &index) const
{
    const PlaylistModel *model = playlist_model();
    return model && index.isValid() ? model->column_key(index.column()) : QString();
}

void SpreadsheetTableView::set_editing_enabled(bool enabled)
{
    editing_enabled_ = enabled;
    // Edit mode has no drag and drop; a double click, the edit key, any typed key or a click on an
    // already selected cell opens an editor.
    if (enabled) {
        setDragEnabled(false);
        setAcceptDrops(false);
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::NoDragDrop);
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    } else {
        // Browse mode drops any recorded selection, allows row drags and drops that move by
        // default, and opens no editors.
        captured_.clear();
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    viewport()->update(); // the unsaved marks and the empty-table text depend on the mode
}

void SpreadsheetTableView::set_genre_suggestions(const QStringList &suggestions)
{
    genre_suggestions_ = suggestions;
    delegate_->set_genre_suggestions(suggestions);
}

void SpreadsheetTableView::set_rows_hidden(const std::vector<int> &rows, bool hidden)
{
    if (rows.empty())
        return;
    QHeaderView *header = verticalHeader();
    {
        // The header sends no signals and does no repaints while the rows change one by one;
        // geometry and painting are updated once after the batch.
        const QSignalBlocker blocker(header);
        const bool updates = header->updatesEnabled();
        header->setUpdatesEnabled(false);
        // The rows' header has no minimum row height of its own, so it works one out from the
        // style and the font for every row shown again. A minimum of 0 for the batch (one no row
        // is below) spares that; the style's minimum is back afterwards.
        header->setMinimumSectionSize(0);
        for (const int row : rows)
            setRowHidden(row, hidden);
        header->setMinimumSectionSize(-1);
        header->setUpdatesEnabled(updates);
    }
    updateGeometries();
    viewport()->update();
}

QModelIndexList SpreadsheetTableView::selected_cells() const
{
    // QTableView leaves out cells of hidden rows, which a range selected over a filtered table
    // spans: commands reach only the rows shown.
    return selectionModel() ? selectedIndexes() : QModelIndexList();
}

void SpreadsheetTableView::capture_selection()
{
    captured_.clear();
    // The cells are stored as persistent indexes so they follow rows that move or disappear before
    // the fill.
    for (const QModelIndex &index : selected_cells())
        captured_.append(QPersistentModelIndex(index));
}

QList<int> SpreadsheetTableView::selected_rows() const
{
    // Each row appears once and in ascending order, however many of its cells are selected.
    std::set<int> rows;
    for (const QModelIndex &index : selected_cells())
        rows.insert(index.row());
    return QList<int>(rows.begin(), rows.end());
}

void SpreadsheetTableView::select_only_row(int row)
{
    // Rows out of range and a view without a model are ignored.
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex index = model()->index(row, column);
    // The whole row is selected and becomes current in the column that was current, or in column
    // 0.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void SpreadsheetTableView::fill_selection_with_value(const QString &text)
{
    PlaylistModel *model = playlist_model();
    // Outside edit mode, or with a model that is not a PlaylistModel, nothing is written.
    if (!editing_enabled_ || !model)
        return;
    QList<QPersistentModelIndex> targets;
    // Targets, in order of preference: the recorded cells that are still valid and shown, then the
    // current selection, then the current cell alone.
    for (const QPersistentModelIndex &index : std::as_const(captured_)) {
        if (index.isValid() && !isRowHidden(index.row()))
            targets.append(index);
    }
    if (targets.isEmpty()) {
        for (const QModelIndex &index : selected_cells())
            targets.append(index);
    }
    if (targets.isEmpty() && currentIndex().isValid())
        targets.append(currentIndex());
    // The current cell is kept as a persistent index so it can be restored after the selection is
    // replaced.
    const QPersistentModelIndex current = currentIndex();
    model->begin_edit_group();
    for (const QPersistentModelIndex &index : std::as_const(targets))
        model->setData(index, text, Qt::EditRole);
    model->end_edit_group();
    // The filled cells are then selected, in as few ranges as selection_of can make, and the
    // record is cleared.
    selectionModel()->select(selection_of(targets), QItemSelectionModel::ClearAndSelect);
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    captured_.clear();
}

void SpreadsheetTableView::copy_selection()
{
    const QModelIndexList selected = selected_cells();
    if (selected.isEmpty())
        return;
    // The sets give, sorted, every row and column that holds a selected cell; each row becomes a
    // tab-separated line over those columns, with an empty field where a cell is not selected.
    std::set<int> rows;
    std::set<int> columns;
    std::set<std::pair<int, int>> cells;
    for (const QModelIndex &index : selected) {
        rows.insert(index.row());
        columns.insert(index.column());
        cells.insert({index.row(), index.column()});
    }
    QStringList lines;
    for (const int row : rows) {
        QStringList fields;
        // Selecting row 1 column 0 (text a) and row 3 column 2 (text b) gives two lines: the first
        // is a followed by a tab, the second a tab followed by b.
        for (const int column : columns)
            fields << (cells.count({row, column})
                           ? model()->index(row, column).data(Qt::DisplayRole).toString()
                           : QString());
        lines << fields.join(u'\t');
    }
    QApplication::clipboard()->setText(lines.join(u'\n'));
}

void SpreadsheetTableView::paste_selection()
{
    if (!editing_enabled_) {
        // Pasting in browse mode only asks for edit mode.
        Q_EMIT editModeRequired();
        return;
    }
    PlaylistModel *model = playlist_model();
    if (!model || !currentIndex().isValid())
        return;
    // CRLF line ends become \n and trailing line breaks are dropped, so a copied block that ends
    // in a newline adds no empty row.
    QString text = QApplication::clipboard()->text().replace(u"\r\n"_s, u"\n"_s);
    while (text.endsWith(u'\n'))
        text.chop(1);
    if (text.isEmpty())
        return;
    QList<QStringList> lines;
    for (const QString &line : text.split(u'\n'))
        lines.append(line.split(u'\t'));

    const QModelIndexList selected = selected_cells();
    model->begin_edit_group();
    // A single value with several cells selected goes into every selected cell.
    if (lines.size() == 1 && lines.first().size() == 1 && selected.size() > 1) {
        for (const QModelIndex &index : selected)
            model->setData(index, lines.first().first(), Qt::EditRole);
    } else {
        int start_row = currentIndex().row();
        int start_column = currentIndex().column();
        // The block starts at the lowest selected row and the lowest selected column, which may
        // come from different cells; without a selection it starts at the current cell.
        if (!selected.isEmpty()) {
            start_row = std::min_element(selected.begin(), selected.end(), [](auto &a, auto &b) {
                            return a.row() < b.row();
                        })->row();
            start_column = std::min_element(selected.begin(), selected.end(), [](auto &a, auto &b) {
                               return a.column() < b.column();
                           })->column();
        }
        // Line after line goes to the rows shown, skipping the rows a filter hides.
        int row = start_row;
        for (int i = 0; i < lines.size(); ++i, ++row) {
            // Rows hidden by a filter are skipped: three lines pasted from row 4 with row 5 hidden
            // land on rows 4, 6 and 7. Lines past the last row and fields past the last column are
            // dropped.
            while (row < model->rowCount() && isRowHidden(row))
                ++row;
            if (row >= model->rowCount())
                break;
            for (int j = 0; j < lines[i].size() && start_column + j < model->columnCount(); ++j)
                model->setData(model->index(row, start_column + j), lines[i][j], Qt::EditRole);
        }
    }
    model->end_edit_group();
}

void SpreadsheetTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy_selection();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste_selection();
        return;
    }
    // In browse mode Delete asks through deleteRequested for the selected rows to be deleted; in
    // edit mode it empties the selected cells.
    if (event->key() == Qt::Key_Delete) {
        if (!editing_enabled_) {
            const QList<int> rows = selected_rows();
            if (!rows.isEmpty())
                Q_EMIT deleteRequested(rows);
        } else if (PlaylistModel *model = playlist_model()) {
            model->begin_edit_group();
            for (const QModelIndex &index : selected_cells())
                model->setData(index, QString(), Qt::EditRole);
            model->end_edit_group();
        }
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Enter with no editor open copies the current cell's value into the recorded or selected
    // cells.
    if (editing_enabled_ && enter && (event->modifiers() & Qt::ControlModifier)) {
        if (currentIndex().isValid())
            fill_selection_with_value(currentIndex().data(Qt::EditRole).toString());
        return;
    }
    const bool types_text =
        !event->text().isEmpty() && event->text().at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // The selection is recorded before QTableView opens an editor for the typed key, so the
    // editorCreated handler finds a record and keeps it.
    if (editing_enabled_ && types_text)
        capture_selection();
    QTableView::keyPressEvent(event);
}

void SpreadsheetTableView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool rating_button = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    if (!index.isValid() || key_at(index) != RATING_WMP_KEY || !rating_button) {
        QTableView::mousePressEvent(event);
        return;
    }
    // The base class runs first, so the clicked cell is selected and made current as for any other
    // click.
    QTableView::mousePressEvent(event);
    PlaylistModel *model = playlist_model();
    bool ok = false;
    const int current = std::clamp(index.data(Qt::EditRole).toInt(&ok), 0, 5);
    int request = 0;
    if (event->button() == Qt::LeftButton) {
        const QRect cell = visualRect(index);
        const int width = std::max(1, cell.width());
        const int x = std::clamp(int(std::lround(event->position().x())) - cell.left(), 0, width - 1);
        // The star comes from the click position: in a 100-pixel cell, x = 45 gives 45 * 5 / 100 +
        // 1 = 3. Clicking the star already set gives 0, and a right click always asks for 0.
        const int star = std::clamp(x * 5 / width + 1, 1, 5);
        request = star == current ? 0 : star;
    }
    // ratingChanged carries the old and new values and is emitted only when the model took the
    // change.
    if (request != current && model && model->setData(index, request, Qt::EditRole))
        Q_EMIT ratingChanged(index.row(), current, request);
    event->accept();
}

void SpreadsheetTableView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // A left click on a lyrics cell asks for the lyrics of that row; other clicks may open the
    // genre suggestions.
    if (event->button() == Qt::LeftButton && key_at(index) == u"unsycedlyrics") {
        Q_EMIT lyricsRequested(index.row());
        return;
    }
    schedule_genre_dropdown(index);
}

void SpreadsheetTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Double clicks on lyrics cells stop here and never reach QTableView.
    if (key_at(index) == u"unsycedlyrics") {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
    schedule_genre_dropdown(index);
}

void SpreadsheetTableView::mouseMoveEvent(QMouseEvent *event)
{
    // The pointing hand marks lyrics cells as links.
    const bool over_lyrics = key_at(indexAt(event->position().toPoint())) == u"unsycedlyrics";
    viewport()->setCursor(over_lyrics ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTableView::mouseMoveEvent(event);
}

void SpreadsheetTableView::leaveEvent(QEvent *event)
{
    // The cursor set over lyrics cells is reset when the pointer leaves the view.
    viewport()->setCursor(Qt::ArrowCursor);
    QTableView::leaveEvent(event);
}

void SpreadsheetTableView::schedule_genre_dropdown(const QModelIndex &index)
{
    if (!editing_enabled_ || !index.isValid() || key_at(index) != u"genre")
        return;
    // This runs later from the event loop, so the editor that the click opened has the focus by
    // then; if the focused widget is not a genre editor, nothing happens.
    QTimer::singleShot(0, this, [] {
        if (auto *editor = qobject_cast<GenreCompletionLineEdit *>(QApplication::focusWidget()))
            editor->show_all_completions();
    });
}

void SpreadsheetTableView::dragEnterEvent(QDragEnterEvent *event)
{
    // URL drags, such as files dragged in from a file manager, are accepted before QTableView's
    // row-drag handling sees them.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QTableView::dragEnterEvent(event);
}

void SpreadsheetTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QTableView::dragMoveEvent(event);
}

void SpreadsheetTableView::dropEvent(QDropEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        QStringList paths;
        for (const QUrl &url : event->mimeData()->urls()) {
            // Only local files become paths; a drop with none falls through to QTableView, as a
            // row drag does.
            if (url.isLocalFile())
                paths << url.toLocalFile();
        }
        if (!paths.isEmpty()) {
            Q_EMIT pathsDropped(paths);
            event->acceptProposedAction();
            return;
        }
    }
    QTableView::dropEvent(event);
}

} // namespace vellora
