#pragma once

#include <QColor>
#include <QPersistentModelIndex>
#include <QTableView>

#include <vector>

namespace vellora {

class PlaylistModel;
class SpreadsheetDelegate;

// The track table as a small spreadsheet: single cells selected, in-place editing, fill, copy and
// paste of tab-separated text in Edit Mode; row drags, drops and deletion in playback mode; star
// ratings and lyrics links in both.
class SpreadsheetTableView : public QTableView
{
    Q_OBJECT

public:
    explicit SpreadsheetTableView(QWidget *parent = nullptr);

    bool editing_enabled() const { return editing_enabled_; }
    void set_editing_enabled(bool enabled);
    void set_genre_suggestions(const QStringList &suggestions);
    const QStringList &genre_suggestions() const { return genre_suggestions_; }
    SpreadsheetDelegate *spreadsheet_delegate() const { return delegate_; }

    // Hides or shows many rows at once, as a filter does: the header neither places nor announces
    // each row on its own, which would cost time in proportion to the rows it already holds.
    void set_rows_hidden(const std::vector<int> &rows, bool hidden);
    // The selected cells of the rows shown (a filter hides rows; their cells are never a target).
    QModelIndexList selected_cells() const;
    // Makes `row` the only selected row and the current one (in the current column), whatever
    // modifier keys are held: QTableView::selectRow adds to the selection while Ctrl is down.
    void select_only_row(int row);

    void fill_selection_with_value(const QString &text);
    void copy_selection();
    void paste_selection();

    // Colours of the theme for what the view paints itself: the mark of rows with unsaved edits
    // and the text that tells an empty playlist how to begin.
    void set_theme_colours(const QColor &unsaved_mark, const QColor &muted_text);
    // In Edit Mode: true for a row whose edits are not written into its file yet.
    bool shows_unsaved_mark(int row) const;
    // The lines shown over an empty table (none while it has rows), in the current language.
    QStringList placeholder_lines() const;

Q_SIGNALS:
    void pathsDropped(const QStringList &paths);
    void deleteRequested(const QList<int> &rows);
    void editModeRequired();
    void undoRequested();
    void ratingChanged(int row, int previous, int rating);
    void lyricsRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void dataChanged(const QModelIndex &top_left, const QModelIndex &bottom_right,
                     const QList<int> &roles = QList<int>()) override;

private:
    PlaylistModel *playlist_model() const;
    QString key_at(const QModelIndex &index) const;
    void capture_selection();
    void schedule_genre_dropdown(const QModelIndex &index);
    QList<int> selected_rows() const;

    bool editing_enabled_ = false;
    QList<QPersistentModelIndex> captured_;
    QStringList genre_suggestions_;
    SpreadsheetDelegate *delegate_;
    QColor unsaved_mark_colour_{0xad, 0x67, 0x12};
    QColor muted_text_colour_{0xaa, 0xb7, 0xc8};
};

} // namespace vellora
