#pragma once

#include <QString>

#include <vector>

namespace vellora {

// A key that orders texts naturally: alternating runs of non-digits (compared case-folded, by code
// point) and decimal digits (compared by value), so "Track 2" sorts before "Track 10".
class NaturalKey
{
public:
    explicit NaturalKey(const QString &text);

    friend std::strong_ordering operator<=>(const NaturalKey &a, const NaturalKey &b);
    friend bool operator==(const NaturalKey &a, const NaturalKey &b) { return (a <=> b) == 0; }

private:
    // Even positions hold case-folded text runs, odd positions digit runs as ASCII digits without
    // leading zeros (so comparing length, then text, compares values).
    std::vector<QString> parts_;
};

// The natural key of a track's file name (or of its path's last component when that is empty).
NaturalKey _natural_filename_key(const QString &filename, const QString &path);

} // namespace vellora
