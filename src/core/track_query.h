#pragma once

#include "core/track.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <tuple>
#include <vector>

namespace vellora {

// Folds a text for searching: Unicode case folding, compatibility forms and widths (NFKC, so
// half-width ｶﾀｶﾅ and full-width ＡＢＣ read as カタカナ and ABC), hiragana as katakana, and Latin
// diacritics removed (é as e). Kana keep their voicing marks: ガ stays ガ.
QString fold_for_search(const QString &text);

// The text a search word looks in: the folded values of the given keys, each followed by U+001F so
// that no word can match across two values. Keys are tag keys or the table's system keys
// ("filename", "codec", "quality_text", "duration_text"); "rating wmp" and "unsycedlyrics" show
// stars and a link, not their value, and are left out.
QString folded_search_text(const Track &track, const QStringList &keys);

// The keys a word searches when the caller has no table: the default tag columns and the system
// columns.
QStringList default_search_keys();

// A track's values as the numeric fields read them (track, disc, year, rating, bitrate…), read
// once so that a numeric term over many tracks costs a comparison, not a tag lookup. NaN where the
// track has no value. Whoever keeps them reads them again whenever the track's tags change.
struct TrackNumbers
{
    static TrackNumbers of(const Track &track);
    std::array<double, 10> values; // indexed by the term's `number`
};

// The numbers of many tracks kept a column per field, row after row, so that a numeric term over
// every row reads its one column in order.
struct NumberColumns
{
    static constexpr size_t FIELDS = std::tuple_size_v<decltype(TrackNumbers::values)>;
    std::array<std::vector<double>, FIELDS> columns;
    // Where each column starts: good until a column is resized.
    using Fields = std::array<const double *, FIELDS>;
    Fields fields() const;
};

// A filter over tracks, read from the query language:
//   word            every word must occur in some searched value (AND)
//   "a phrase"      the words together, as typed
//   -word           excludes; works before any term
//   a | b           either side
//   field:text      the field contains text;   field=text  the field is exactly text
//   field>=4, field<3, field:1990..1999, field=5 (track, disc, year, rating, bitrate in kbps,
//                   samplerate in Hz, duration in m:ss or seconds)
//   missing:field, has:field
// A field is a tag key or its English or Japanese name, spaces and underscores ignored.
class TrackQuery
{
public:
    // Nothing on failure, with the reason (in the current language) in `error`. Never throws.
    static std::optional<TrackQuery> parse(const QString &text, QString *error = nullptr);

    // Tells the query which keys `words_text` holds, in order, so that a field among them is read
    // from its folded text there instead of being folded again for every track.
    void bind(const QStringList &search_keys);

    // An empty query matches every track.
    bool empty() const { return groups_.empty(); }
    // Whether some term compares a field's number (the `numbers` of matches()).
    bool reads_numbers() const;
    // `words_text` is folded_search_text of the track over the searched keys; `numbers`, when
    // given, are TrackNumbers::of the track.
    bool matches(const Track &track, QStringView words_text, const TrackNumbers *numbers = nullptr) const;
    // The same, with the track's numbers at `row` of `numbers`.
    bool matches(const Track &track, QStringView words_text, const NumberColumns &numbers, size_t row) const;
    // The same with the columns' fields() taken once for many rows.
    bool matches(const Track &track, QStringView words_text, const NumberColumns::Fields &numbers,
                 size_t row) const
    {
        return matches_at(track, words_text, numbers.data(), row);
    }
    // True when every track this query matches is also matched by `previous`, as when the user
    // typed more of the same query: then only the previous matches need testing.
    bool narrows(const TrackQuery &previous) const;

    struct Term
    {
        enum class Kind { Word, Contains, Equals, Compare, Range, Missing };
        enum class Op { Less, LessEqual, Greater, GreaterEqual, Equal };
        Kind kind = Kind::Word;
        bool negated = false;
        QString field; // a tag key, "filename", or a numeric field
        bool numeric = false;
        int number = 0;   // how the field's number is read, for numeric fields
        int segment = -1; // the field's place in the searched text, when it is there
        QString needle;   // folded text
        Op op = Op::Equal;
        double low = 0, high = 0;
        bool has_low = false, has_high = false;
        friend bool operator==(const Term &, const Term &) = default;
    };

private:
    // `numbers`, when given, holds a pointer per numeric field; the track's number is at `row`.
    bool matches_at(const Track &track, QStringView words_text, const double *const *numbers,
                    size_t row) const;
    bool term_matches(const Term &term, const Track &track, QStringView words_text,
                      const double *const *numbers, size_t row) const;

    // Alternatives (|), each a list of terms that must all hold.
    std::vector<std::vector<Term>> groups_;
};

} // namespace vellora
