#pragma once

#include "core/natural_key.h"
#include "core/track.h"

#include <compare>

namespace vellora {

// The key a record sorts by in a column: numbers (durations, quality triples, whole numbers of
// the numeric tag columns) before texts, texts in natural order.
struct ColumnSortKey
{
    int rank = 0; // 0: numeric, 1: text
    qint64 first = 0, second = 0, third = 0;
    NaturalKey text;

    friend std::strong_ordering operator<=>(const ColumnSortKey &a, const ColumnSortKey &b)
    {
        if (const auto c = a.rank <=> b.rank; c != 0)
            return c;
        if (const auto c = a.first <=> b.first; c != 0)
            return c;
        if (const auto c = a.second <=> b.second; c != 0)
            return c;
        if (const auto c = a.third <=> b.third; c != 0)
            return c;
        return a.text <=> b.text;
    }
};

// `value` is the record's value in the column as the model reads it.
ColumnSortKey column_sort_key(const Track &track, const QString &key, const QVariant &value);

} // namespace vellora
