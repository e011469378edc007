/*
 * Keeps the filter's per-row arrays (record, text span, numbers epoch, waiting generation and one
 * number column per field) the same length through every insert, erase, resize and reorder, so one
 * index means one row in each. Texts are appended to a single shared buffer and rows point into
 * it. live_, scattered_ and last_appended_ measure how much of that buffer rows still hold and how
 * far it has left row order; wants_compacting() weighs these before compact() rewrites it.
 */
#include "ui/filter/folded_rows.h"

#include <algorithm>
#include <limits>

namespace vellora {

namespace {

// Number cells of rows whose numbers were never read hold NaN.
constexpr double NO_NUMBER = std::numeric_limits<double>::quiet_NaN();

template <typename T> void insert_rows(std::vector<T> &values, size_t at, size_t count, const T &value)
{
    values.insert(values.begin() + qsizetype(at), count, value);
}

template <typename T> void erase_rows(std::vector<T> &values, size_t first, size_t end)
{
    values.erase(values.begin() + qsizetype(first), values.begin() + qsizetype(end));
}

template <typename T>
void reorder_rows(std::vector<T> &values, const std::vector<qint64> &from, const T &none)
{
    // Rows whose source is -1 get `none`; any other source must be below values.size().
    std::vector<T> moved(from.size(), none);
    for (size_t row = 0; row < from.size(); ++row) {
        if (from[row] >= 0)
            moved[row] = values[size_t(from[row])];
    }
    values = std::move(moved);
}

} // namespace

void FoldedRows::assign(size_t rows)
{
    track_.assign(rows, nullptr);
    start_.assign(rows, 0);
    length_.assign(rows, 0);
    numbers_of_.assign(rows, 0);
    waiting_in_.assign(rows, 0);
    for (std::vector<double> &column : numbers_.columns)
        column.assign(rows, NO_NUMBER);
    texts_.clear();
    texts_.shrink_to_fit();
    live_ = 0;
    scattered_ = 0;
    last_appended_ = -1;
}

void FoldedRows::insert(size_t at, size_t count)
{
    insert_rows(track_, at, count, static_cast<const Track *>(nullptr));
    insert_rows(start_, at, count, quint32(0));
    insert_rows(length_, at, count, quint32(0));
    insert_rows(numbers_of_, at, count, quint64(0));
    insert_rows(waiting_in_, at, count, quint64(0));
    for (std::vector<double> &column : numbers_.columns)
        insert_rows(column, at, count, NO_NUMBER);
    // The last written row moves with its row: with last_appended_ 5, inserting 3 rows at 2 makes
    // it 8.
    if (qint64(at) <= last_appended_)
        last_appended_ += qint64(count);
}

void FoldedRows::erase(size_t first, size_t end)
{
    // Erased rows' texts stay in the buffer as waste; only live_ drops.
    for (size_t row = first; row < end; ++row)
        live_ -= length_[row];
    erase_rows(track_, first, end);
    erase_rows(start_, first, end);
    erase_rows(length_, first, end);
    erase_rows(numbers_of_, first, end);
    erase_rows(waiting_in_, first, end);
    for (std::vector<double> &column : numbers_.columns)
        erase_rows(column, first, end);
    // If the last written row was erased, the row before the gap takes the mark: last 7 with [3,6)
    // erased gives max(2, 4) = 4, where row 7 now sits; last 4 gives max(2, 1) = 2.
    if (qint64(first) <= last_appended_)
        last_appended_ = std::max(qint64(first) - 1, last_appended_ - qint64(end - first));
}

void FoldedRows::resize(size_t rows)
{
    if (rows > size())
        insert(size(), rows - size());
    else if (rows < size())
        erase(rows, size());
}

void FoldedRows::set(size_t row, const Track *track, QStringView text, const TrackNumbers &numbers,
                     quint64 numbers_of)
{
    // The row's old text stays behind as waste, so only the new text counts as live.
    live_ -= length_[row];
    // A text written below the texts of rows under it leaves the buffer out of row order.
    if (qint64(row) <= last_appended_)
        scattered_ += size_t(text.size());
    last_appended_ = qint64(row);
    if (texts_.size() + size_t(text.size()) > texts_.capacity()) {
        // Room for every row at the length of the texts so far and an eighth more, rather than
        // twice the buffer: a playlist folded from the top then needs neither a buffer twice its
        // size nor compacting once folded.
        const size_t rows_written = size_t(std::max<qint64>(last_appended_ + 1, 1));
        // With 900 characters written over 10 rows and 100 rows in all, (90 + 1) * 100 * 9 / 8 =
        // 10237 characters.
        const size_t estimate = (texts_.size() / rows_written + 1) * size() * 9 / 8;
        texts_.reserve(std::max({texts_.size() + size_t(text.size()), estimate, texts_.capacity() * 5 / 4}));
    }
    track_[row] = track;
    // Offsets and lengths are kept as quint32.
    start_[row] = quint32(texts_.size());
    length_[row] = quint32(text.size());
    texts_.insert(texts_.end(), text.utf16(), text.utf16() + text.size());
    live_ += size_t(text.size());
    set_numbers(row, numbers, numbers_of);
}

void FoldedRows::set_numbers(size_t row, const TrackNumbers &numbers, quint64 numbers_of)
{
    for (size_t field = 0; field < numbers.values.size(); ++field)
        numbers_.columns[field][row] = numbers.values[field];
    numbers_of_[row] = numbers_of;
}

void FoldedRows::forget(size_t row)
{
    live_ -= length_[row];
    track_[row] = nullptr;
    start_[row] = 0;
    length_[row] = 0;
    numbers_of_[row] = 0;
}

void FoldedRows::reorder(const std::vector<qint64> &from)
{
    for (size_t row = 0; row < track_.size(); ++row)
        live_ -= length_[row];
    reorder_rows(track_, from, static_cast<const Track *>(nullptr));
    reorder_rows(start_, from, quint32(0));
    reorder_rows(length_, from, quint32(0));
    reorder_rows(numbers_of_, from, quint64(0));
    reorder_rows(waiting_in_, from, quint64(0));
    for (std::vector<double> &column : numbers_.columns)
        reorder_rows(column, from, NO_NUMBER);
    for (size_t row = 0; row < track_.size(); ++row)
        live_ += length_[row];
    // Texts keep their old places while rows now point at them in a new order, so all live text
    // counts as out of order; past about 1365 live characters this alone makes wants_compacting()
    // true.
    scattered_ = live_;
    last_appended_ = qint64(track_.size()) - 1;
}

bool FoldedRows::wants_compacting() const
{
    // A quarter of the live text in waste, in spare room, or read out of order.
    const size_t quarter = live_ / 4 + 1024;
    // With 8000 live characters the limit is 3024 for each of the three measures.
    return texts_.size() - live_ > quarter || texts_.capacity() - texts_.size() > quarter ||
           scattered_ > quarter;
}

void FoldedRows::compact()
{
    std::vector<char16_t> texts;
    texts.reserve(live_);
    for (size_t row = 0; row < track_.size(); ++row) {
        const quint32 start = quint32(texts.size());
        // Forgotten or never folded rows have length 0 and add nothing, so the new buffer holds
        // exactly live_ characters.
        texts.insert(texts.end(), texts_.begin() + start_[row], texts_.begin() + start_[row] + length_[row]);
        start_[row] = start;
    }
    texts_ = std::move(texts);
    scattered_ = 0;
    // Every row now lies in order, so a later set() at or below the last row counts as scattered.
    last_appended_ = qint64(track_.size()) - 1;
}

} // namespace vellora
