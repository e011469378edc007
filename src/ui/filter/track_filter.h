#pragma once

#include "core/track.h"
#include "core/track_query.h"
#include "ui/filter/folded_rows.h"
#include "ui/filter/track_folder.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

class QLabel;
class QTimer;
class QLineEdit;

namespace vellora {

class PlaylistModel;
class SpreadsheetTableView;

// The filter above the track table. It reads the field's text as a query, hides the table's rows
// that do not match (view row and model row stay the same number, so every command that works on
// rows keeps working on the rows shown), and tells how many rows it shows.
//
// Rows edited while a filter is active stay shown until the query changes: a cell never vanishes
// under the user's hand. Rows added while it is active are tested at once.
class TrackFilter : public QObject
{
    Q_OBJECT

public:
    TrackFilter(PlaylistModel &model, SpreadsheetTableView &table, QObject *parent = nullptr);

    QLineEdit *field() const { return field_; }
    QLabel *count_label() const { return count_label_; }

    // Applies a query; with a query that cannot be read the field is marked, its tooltip says why,
    // and the rows shown stay as they were. Returns whether the text could be read.
    bool set_query(const QString &text);
    QString text() const;
    bool active() const { return active_; }
    QString error() const { return error_; }
    // The number of rows shown and whether a row is among them.
    int shown_count() const { return shown_count_; }
    bool is_shown(int row) const;
    // The rows shown, ascending; every row when no filter is active.
    QList<int> shown_rows() const;
    // The tracks of the rows shown, in table order: what next, previous and shuffle follow.
    std::vector<TrackPtr> shown_tracks() const;

    // Whether rows are still waiting to have their texts folded ahead of the next keystroke.
    bool folding() const;

    // Gives the field the keyboard focus with its text selected.
    void focus_field();
    void retranslate();

Q_SIGNALS:
    // A message for the status bar, such as how many added tracks the filter does not show.
    void message(const QString &text);
    // The rows shown changed.
    void shownRowsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tests the candidate rows (every row, or only the rows shown when the query narrows the last
    // one) and hides or shows the rows whose state changed.
    void apply(const TrackQuery &query, bool narrowing);
    bool row_matches(const TrackQuery &query, int row);
    // Folds the row now when it is not folded yet, and reads its numbers again when stale.
    void fold(int row);
    // Folds the rows not folded yet ahead of the keystrokes: a slice at a time from the event loop
    // copies their tracks and hands them to the folding thread, and reads again the numbers that
    // an edit may have changed.
    void fold_ahead();
    void fold_slice();
    // Once every row is folded, writes the folded texts anew in row order when that pays.
    void compact_texts();
    // Takes a batch back from the folding thread: its rows' records, and under a filter the rows
    // among them that match, shown.
    void receive(FoldBatch &batch);
    // The rows moved or changed: batches taken before are of no use.
    void new_generation();
    // Whether the row is folded and, when `numbers`, its numbers read since the last change.
    bool ready(size_t row, bool numbers) const;
    // Under a filter, adds a row that is now ready to `to_show` when it matches.
    void offer(int row, std::vector<int> &to_show);
    void show_offered(const std::vector<int> &rows);
    void set_rows_hidden(const std::vector<int> &rows, bool hidden);
    void show_every_row();
    // Tests every row again against the table's present hidden rows.
    void reapply_from_view();
    void rows_inserted(int first, int last);
    void rows_removed(int first, int last);
    void refresh_search_keys();
    void update_count_label();
    void update_field_marks();

    PlaylistModel &model_;
    SpreadsheetTableView &table_;
    QLineEdit *field_;
    QLabel *count_label_;

    std::optional<TrackQuery> query_; // the last query that could be read
    bool active_ = false;
    QString error_;
    std::vector<char> shown_; // per row: 1 when shown
    int shown_count_ = 0;
    QStringList search_keys_;
    // Per row, the folded text a word searches, the numbers numeric terms compare and the record
    // they were made from: made ahead in slices or on first use, dropped when the record changes,
    // carried along when rows move. A tag that is not a column changes with no row announced, so
    // after any change every row's numbers are read again (ahead, or when next tested): each row
    // keeps the numbers_epoch_ its numbers were read in.
    FoldedRows folded_;
    QHash<const Track *, qint64> moving_; // the rows of the folded records while a sort moves them
    QTimer *fold_timer_ = nullptr;
    size_t fold_next_ = 0; // the first row fold_slice looks at
    TrackFolder *folder_ = nullptr;
    quint64 generation_ = 1;
    quint64 numbers_epoch_ = 1;
    bool sorted_ = false; // a sort's layout change came, its tracksChanged not yet
};

} // namespace vellora
