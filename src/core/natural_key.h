#pragma once

#include <QString>

#include <compare>

namespace vellora {

// A key that orders texts naturally: alternating runs of non-digits (compared case-folded) and
// decimal digits of any script (compared by value), so "Track 2" sorts before "Track 10" and a
// key that is a prefix of another sorts first.
//
// The runs are encoded into one string whose plain comparison gives that order: a text run ends
// with U+0000; a digit run is its length (leading zeros dropped) as one character followed by its
// ASCII digits, so a shorter number sorts first and equal lengths compare digit by digit.
class NaturalKey
{
public:
    NaturalKey() = default;
    explicit NaturalKey(const QString &text);

    friend std::strong_ordering operator<=>(const NaturalKey &a, const NaturalKey &b)
    {
        const int c = QString::compare(a.encoded_, b.encoded_, Qt::CaseSensitive);
        return c < 0   ? std::strong_ordering::less
               : c > 0 ? std::strong_ordering::greater
                       : std::strong_ordering::equal;
    }
    friend bool operator==(const NaturalKey &a, const NaturalKey &b) { return a.encoded_ == b.encoded_; }

private:
    QString encoded_;
};

// The natural key of a track's file name (or of its path's last component when that is empty).
NaturalKey natural_filename_key(const QString &filename, const QString &path);

} // namespace vellora
