#pragma once

#include "core/track.h"
#include "core/track_query.h"

#include <QStringView>

#include <vector>

namespace vellora {

// What the filter keeps per row of the table to test it: the folded text its words search, its
// numbers, the record they were made from and when. Laid out so that testing every row reads
// memory in order: the texts back to back in one buffer (a row holds its place in it), the numbers
// a column per field, the rest in plain arrays.
//
// A text replaced or dropped stays in the buffer as waste until compact() writes the live texts
// anew, in row order.
class FoldedRows
{
public:
    size_t size() const { return track_.size(); }
    // `rows` rows, none folded.
    void assign(size_t rows);
    void insert(size_t at, size_t count);
    void erase(size_t first, size_t end);
    void resize(size_t rows);

    // The record the row was folded from; null until it is folded.
    const Track *track(size_t row) const { return track_[row]; }
    QStringView text(size_t row) const
    {
        return QStringView(texts_.data() + start_[row], qsizetype(length_[row]));
    }
    const NumberColumns &numbers() const { return numbers_; }
    // The epoch the row's numbers were read in.
    quint64 numbers_of(size_t row) const { return numbers_of_[row]; }
    // The generation of the batch at the folding thread that holds the row.
    quint64 waiting_in(size_t row) const { return waiting_in_[row]; }
    void set_waiting_in(size_t row, quint64 generation) { waiting_in_[row] = generation; }

    void set(size_t row, const Track *track, QStringView text, const TrackNumbers &numbers,
             quint64 numbers_of);
    void set_numbers(size_t row, const TrackNumbers &numbers, quint64 numbers_of);
    // Makes the row not folded (its record changed).
    void forget(size_t row);

    // Puts the rows in a new order: row i takes what row `from[i]` held, or nothing for -1.
    void reorder(const std::vector<qint64> &from);

    // Whether the buffer holds enough waste, spare room or texts out of row order that writing
    // it anew pays.
    bool wants_compacting() const;
    // Writes the live texts anew, in row order, into a buffer of just their size.
    void compact();

private:
    std::vector<const Track *> track_;
    std::vector<quint32> start_, length_;
    std::vector<quint64> numbers_of_, waiting_in_;
    NumberColumns numbers_;
    std::vector<char16_t> texts_;
    size_t live_ = 0;           // characters of texts_ that rows hold
    size_t scattered_ = 0;      // characters of texts written out of row order since compact()
    qint64 last_appended_ = -1; // the row whose text was written last
};

} // namespace vellora
