/*
 * Parses the filter query language and tests tracks against it. TrackQuery::parse turns text into
 * groups of terms: every term of a group must hold, and groups split by "|" are alternatives, so a
 * track matches when any one group holds fully. bind then records for text terms which value of a
 * searched text holds their field; folded_search_text builds that text by folding each key's value
 * and ending it with VALUE_END, in the order of the search keys. Numeric terms read numbers from a
 * TrackNumbers record or from NumberColumns, where NaN means absent, or compute them from the
 * track when none are given. narrows tells whether a new query can only find tracks a previous one
 * found.
 */
#include "core/track_query.h"

#include "core/i18n.h"
#include "core/tag_schema.h"
#include "core/text_util.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VELLORA_SSE2 1
#else
#define VELLORA_SSE2 0
#endif

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Ends each value in a searched text; segment_of counts these marks to find a key's value.
constexpr QChar VALUE_END = QChar(0x1f);

bool is_ascii(const QString &text)
{
    // A text with no character at or above 0x80 lets fold_for_search skip normalisation.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Field names compare folded, without spaces and underscores: "Rating WMP", "rating_wmp" and
// "ratingwmp" name the same field.
QString field_name_key(const QString &name)
{
    QString key = fold_for_search(name);
    key.remove(u' ');
    key.remove(u'_');
    return key;
}

// The numeric fields and how their numbers are read.
enum class Number { None, Track, Disc, DiscTotal, TrackTotal, Year, Rating, Bitrate, SampleRate, Duration };

struct Field
{
    QString key;
    Number number = Number::None;
};

const QHash<QString, Field> &field_names()
{
    // Built once. Each name is stored under its folded key, and QHash::insert replaces an earlier
    // entry with the same key, so later aliases win. Among the tag keys only track, disc and track
    // numbers and totals, year and the rating are numeric; "bitrate", "samplerate" and "duration"
    // are numeric fields kept in the record, not in tags.
    static const QHash<QString, Field> names = [] {
        QHash<QString, Field> table;
        const auto add = [&table](const QString &name, const Field &field) {
            table.insert(field_name_key(name), field);
        };
        const QHash<QString, Number> numeric = {
            {u"track"_s, Number::Track},         {u"discnumber"_s, Number::Disc},
            {u"disctotal"_s, Number::DiscTotal}, {u"tracktotal"_s, Number::TrackTotal},
            {u"year"_s, Number::Year},           {RATING_WMP_KEY, Number::Rating},
        };
        for (const QStringView key_view : TAG_KEYS) {
            const QString key = key_view.toString();
            const Field field{key, numeric.value(key, Number::None)};
            add(key, field);
            add(english_tag_name(key), field);
            add(default_japanese_tag_name(key), field);
        }
        add(u"filename"_s, {u"filename"_s});
        add(u"ファイル名"_s, {u"filename"_s});
        add(u"file"_s, {u"filename"_s});
        add(u"codec"_s, {u"codec"_s});
        add(u"format"_s, {u"codec"_s});
        add(u"形式"_s, {u"codec"_s});
        add(u"disc"_s, {u"discnumber"_s, Number::Disc});
        add(u"ディスク"_s, {u"discnumber"_s, Number::Disc});
        add(u"トラック"_s, {u"track"_s, Number::Track});
        add(u"rating"_s, {RATING_WMP_KEY, Number::Rating});
        add(u"評価"_s, {RATING_WMP_KEY, Number::Rating});
        add(u"bitrate"_s, {u"bitrate"_s, Number::Bitrate});
        add(u"ビットレート"_s, {u"bitrate"_s, Number::Bitrate});
        add(u"samplerate"_s, {u"samplerate"_s, Number::SampleRate});
        add(u"サンプリングレート"_s, {u"samplerate"_s, Number::SampleRate});
        add(u"duration"_s, {u"duration"_s, Number::Duration});
        add(u"長さ"_s, {u"duration"_s, Number::Duration});
        return table;
    }();
    return names;
}

// The leading whole number of a text ("03/12" gives 3), or nothing.
std::optional<double> leading_number(const QString &text)
{
    qsizetype i = 0;
    // Skips leading white space and reads ASCII digits up to the first other character: " 03/12"
    // gives 3, while "", "/12" and "-3" give nothing. A double holds long digit runs without
    // integer overflow.
    while (i < text.size() && text[i].isSpace())
        ++i;
    double value = 0;
    const qsizetype start = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        value = value * 10 + (text[i++].unicode() - u'0');
    if (i == start)
        return std::nullopt;
    return value;
}

std::optional<double> track_number_value(const Track &track, Number number)
{
    switch (number) {
    case Number::Track:
        return leading_number(track.track_number);
    case Number::Disc:
        return leading_number(track.disc_number);
    case Number::DiscTotal:
        return leading_number(track.disc_total);
    case Number::TrackTotal:
        return leading_number(track.track_total);
    // When "year" has no leading number, the date tag is tried: "2003-05-01" gives 2003.
    case Number::Year: {
        const std::optional<double> year = leading_number(track.tag_value(u"year"_s).toString());
        return year ? year : leading_number(track.tag_value(u"date"_s).toString());
    }
    case Number::Rating: {
        const int rating = track.tag_value(RATING_WMP_KEY).toInt();
        // A rating of 0 counts as no rating.
        return rating > 0 ? std::optional<double>(rating) : std::nullopt;
    }
    case Number::Bitrate:
        // Bitrate compares in kbps, rounded: 320000 bps gives 320.
        return track.bitrate_bps > 0 ? std::optional<double>(std::round(track.bitrate_bps / 1000.0))
                                     : std::nullopt;
    case Number::SampleRate:
        return track.sample_rate > 0 ? std::optional<double>(double(track.sample_rate)) : std::nullopt;
    case Number::Duration:
        // Duration compares in seconds with fractions: 215500 ms gives 215.5.
        return track.duration_ms > 0 ? std::optional<double>(track.duration_ms / 1000.0) : std::nullopt;
    case Number::None:
        break;
    }
    return std::nullopt;
}

// A number as the query writes it: digits with an optional fraction, "44.1k" for thousands, and
// for durations m:ss or h:mm:ss.
std::optional<double> parse_number(const QString &text, Number number)
{
    if (text.isEmpty())
        return std::nullopt;
    // m:ss and h:mm:ss fold left to right: "4:03" gives 243 and "1:02:03" gives 3723. Parts after
    // the first must be below 60, and an empty part, as in "4:", is refused.
    if (number == Number::Duration && text.contains(u':')) {
        const QStringList parts = text.split(u':');
        if (parts.size() > 3)
            return std::nullopt;
        double seconds = 0;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            bool ok = false;
            const double part = parts[i].toDouble(&ok);
            if (!ok || part < 0 || (i > 0 && part >= 60) || parts[i].isEmpty())
                return std::nullopt;
            seconds = seconds * 60 + part;
        }
        return seconds;
    }
    QString digits = text;
    double scale = 1;
    // A trailing k or K multiplies by 1000: "44.1k" gives 44100.
    if (digits.endsWith(u'k', Qt::CaseInsensitive)) {
        digits.chop(1);
        scale = 1000;
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value) || digits.startsWith(u'+') || digits.startsWith(u'-'))
        return std::nullopt;
    return value * scale;
}

QString field_text(const Track &track, const QString &key)
{
    // The filename and codec come from the record; every other key goes through tag_value, so the
    // rating reads "0".."5".
    if (key == u"filename")
        return track.filename;
    if (key == u"codec")
        return track.codec;
    return track.tag_value(key).toString();
}

// Whether the searched text holds the key's own value (the rating and lyrics columns show stars
// and a link instead).
bool search_value_is_field(const QString &key)
{
    // bind gives a segment only when this holds; the keys listed here keep segment -1 and are read
    // from the track through field_text.
    return key != RATING_WMP_KEY && key != u"unsycedlyrics" && key != u"number" && key != u"quality_text" &&
           key != u"duration_text";
}

QString search_value(const Track &track, const QString &key)
{
    // Rating, lyrics and number give empty text so that their stars and links are not searched as
    // words, while the quality and duration display texts are searchable.
    if (key == u"filename")
        return track.filename;
    if (key == u"codec")
        return track.codec;
    if (key == u"quality_text")
        return track.quality_text();
    if (key == u"duration_text")
        return track.duration_text();
    if (key == RATING_WMP_KEY || key == u"unsycedlyrics" || key == u"number")
        return {};
    return track.tag_value(key).toString();
}

using Term = TrackQuery::Term;

// Keeps a reference to the text, so the text must outlive the parser. pos_ only moves forward.
class Parser
{
public:
    explicit Parser(const QString &text) : text_(text) {}

    // Fills groups; false with the reason in error_ when the text cannot be read.
    bool parse(std::vector<std::vector<Term>> &groups)
    {
        // "a b | c" gives groups [a, b] and [c]. A leading bar or two bars in a row fail on an
        // empty group, and a trailing bar fails after the loop. Empty text gives no groups, which
        // matches_at takes as matching every track.
        std::vector<Term> group;
        bool bar_seen = false;
        while (true) {
            skip_space();
            if (at_end())
                break;
            if (text_[pos_] == u'|') {
                if (group.empty())
                    return fail(tr("Nothing before “|”.", "「|」の前に条件がありません。"));
                groups.push_back(std::move(group));
                group.clear();
                bar_seen = true;
                ++pos_;
                continue;
            }
            Term term;
            if (!read_term(term))
                return false;
            group.push_back(std::move(term));
        }
        if (group.empty() && bar_seen)
            return fail(tr("Nothing after “|”.", "「|」の後に条件がありません。"));
        if (!group.empty())
            groups.push_back(std::move(group));
        return true;
    }

    // Public so that TrackQuery::parse can read it and store an exception's text in it.
    QString error_;

private:
    bool at_end() const { return pos_ >= text_.size(); }
    bool is_break(QChar c) const { return c.isSpace() || c == u'|'; }
    void skip_space()
    {
        while (!at_end() && text_[pos_].isSpace())
            ++pos_;
    }
    bool fail(const QString &message)
    {
        error_ = message;
        return false;
    }

    // Reads up to the next space or bar outside quotes; quoted parts keep their spaces and bars.
    bool read_text(QString &out, bool &quoted)
    {
        quoted = false;
        while (!at_end() && !is_break(text_[pos_])) {
            // Quotes can sit inside a word: ab"c d"e reads as "abc de".
            if (text_[pos_] == u'"') {
                const qsizetype close = text_.indexOf(u'"', pos_ + 1);
                if (close < 0)
                    return fail(tr("A quote is not closed.", "引用符（\"）が閉じていません。"));
                out += text_.mid(pos_ + 1, close - pos_ - 1);
                pos_ = close + 1;
                // quoted lets read_term tell an empty quoted value "" from no value at all.
                quoted = true;
                continue;
            }
            out += text_[pos_++];
        }
        return true;
    }

    bool read_term(Term &term)
    {
        // A '-' negates only when a non-break character follows; a lone "-" is read as the word
        // "-".
        if (text_[pos_] == u'-' && pos_ + 1 < text_.size() && !is_break(text_[pos_ + 1])) {
            term.negated = true;
            ++pos_;
        }
        // A field name runs up to an operator met before any quote or space.
        qsizetype op = pos_;
        while (op < text_.size() && !is_break(text_[op]) && text_[op] != u'"' && text_[op] != u':' &&
               text_[op] != u'=' && text_[op] != u'<' && text_[op] != u'>')
            ++op;
        // A name that starts with a digit is no field: 4:03 and 12:30 are searched as they are.
        const bool has_operator = op > pos_ && op < text_.size() && text_[op] != u'"' &&
                                  !is_break(text_[op]) && !text_[pos_].isDigit();
        if (!has_operator) {
            QString word;
            bool quoted = false;
            if (!read_text(word, quoted))
                return false;
            term.kind = Term::Kind::Word;
            term.needle = fold_for_search(word);
            return true;
        }
        const QString name = text_.mid(pos_, op - pos_);
        pos_ = op;
        QString op_text(text_[pos_++]);
        // The operator is one character, with '=' taken along after '<' or '>' to make "<=" and
        // ">=".
        if ((op_text == u"<" || op_text == u">") && !at_end() && text_[pos_] == u'=')
            op_text += text_[pos_++];
        QString value;
        bool quoted = false;
        if (!read_text(value, quoted))
            return false;
        const QString name_key = field_name_key(name);
        // The value names the field here: "missing:genre" is a Missing term and "has:genre" a
        // negated one.
        if (name_key == u"missing" || name_key == u"has") {
            if (op_text != u":")
                return fail(tr("Write %1:field.", "%1:項目名 の形で書いてください。").arg(name));
            const auto field = field_names().constFind(field_name_key(value));
            if (field == field_names().constEnd())
                return unknown_field(value);
            term.kind = Term::Kind::Missing;
            term.field = field->key;
            term.numeric = field->number != Number::None;
            term.number = int(field->number);
            // Exclusive or: "-has:genre" negates twice and so behaves as "missing:genre".
            term.negated = term.negated != (name_key == u"has");
            return true;
        }
        const auto field = field_names().constFind(name_key);
        if (field == field_names().constEnd())
            return unknown_field(name);
        term.field = field->key;
        term.numeric = field->number != Number::None;
        term.number = int(field->number);
        // An unquoted empty value is an error, but title:"" is allowed: as ':' its empty needle
        // matches every track, and as '=' it matches tracks whose folded title is empty.
        if (value.trimmed().isEmpty() && !quoted)
            return fail(
                tr("Type a value after %1%2", "%1%2 の後に値を入力してください。").arg(name, op_text));
        if (!term.numeric) {
            if (op_text != u":" && op_text != u"=")
                return fail(tr("“%1” holds text, not numbers.", "「%1」は数値ではありません。").arg(name));
            // ':' matches folded text anywhere in the field, and '=' the whole folded field.
            term.kind = op_text == u":" ? Term::Kind::Contains : Term::Kind::Equals;
            term.needle = fold_for_search(value.trimmed());
            return true;
        }
        return read_number_term(term, name, op_text, value.trimmed());
    }

    bool read_number_term(Term &term, const QString &name, const QString &op_text, const QString &value)
    {
        // The number kind is looked up again from the name to choose how parse_number reads
        // values.
        const Number number = field_names().value(field_name_key(name)).number;
        const auto bad = [&] {
            return fail(
                tr("“%1” is not a number for %2.", "「%1」は %2 の数値として読めません。").arg(value, name));
        };
        const qsizetype dots = value.indexOf(u".."_s);
        // "2000..2009", "..3" and "4.." set one or both bounds; the first ".." found splits the
        // value, so "3:00..5:00" works for durations.
        if (dots >= 0) {
            if (op_text != u":" && op_text != u"=")
                return bad();
            const QString low = value.left(dots), high = value.mid(dots + 2);
            if (low.isEmpty() && high.isEmpty())
                return bad();
            term.kind = Term::Kind::Range;
            if (!low.isEmpty()) {
                const std::optional<double> n = parse_number(low, number);
                if (!n)
                    return bad();
                term.low = *n;
                term.has_low = true;
            }
            if (!high.isEmpty()) {
                const std::optional<double> n = parse_number(high, number);
                if (!n)
                    return bad();
                term.high = *n;
                term.has_high = true;
            }
            return true;
        }
        const std::optional<double> n = parse_number(value, number);
        if (!n)
            return bad();
        term.kind = Term::Kind::Compare;
        term.low = *n;
        // ':' and '=' both compare for equality.
        term.op = op_text == u"<"    ? Term::Op::Less
                  : op_text == u"<=" ? Term::Op::LessEqual
                  : op_text == u">"  ? Term::Op::Greater
                  : op_text == u">=" ? Term::Op::GreaterEqual
                                     : Term::Op::Equal;
        return true;
    }

    bool unknown_field(const QString &name)
    {
        return fail(tr("There is no field “%1”. Put the text in quotes to search for it as it is.",
                       "「%1」という項目はありません。そのまま探すには引用符で囲んでください。")
                        .arg(name));
    }

    const QString &text_;
    qsizetype pos_ = 0;
};

} // namespace

QString fold_for_search(const QString &text)
{
    // ASCII text only needs case folding.
    if (is_ascii(text))
        return case_fold(text);
    // NFKD splits letters from their marks and unfolds compatibility forms; after marks are
    // dropped and case is folded, NFKC composes what is left, so a kept voicing mark rejoins its
    // letter.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        // Diacritics go; the kana voicing marks stay, so that ガ and カ remain two letters.
        if (c.category() == QChar::Mark_NonSpacing && u != 0x3099 && u != 0x309a)
            continue;
        // Code points 0x3041..0x3096, 0x309d and 0x309e move up by 0x60, so each compares equal to
        // the letter 0x60 above it; 0x3042 becomes 0x30a2.
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309d || u == 0x309e)
            kept += QChar(char16_t(u + 0x60));
        else
            kept += c;
    }
    QString folded = kept.toCaseFolded();
    // Full case folding where Qt folds one letter to one letter.
    folded.replace(u'ß', u"ss"_s);
    return folded.normalized(QString::NormalizationForm_KC);
}

QString folded_search_text(const Track &track, const QStringList &keys)
{
    QString text;
    for (const QString &key : keys) {
        // Every key gets a segment, even with an empty value, so segment i always holds the i-th
        // key; bind must be given the same key list.
        text += fold_for_search(search_value(track, key));
        text += VALUE_END;
    }
    return text;
}

QStringList default_search_keys()
{
    QStringList keys = DEFAULT_TAG_KEYS;
    // The tag keys plus record fields and the two display texts.
    keys << u"filename"_s << u"codec"_s << u"quality_text"_s << u"duration_text"_s;
    return keys;
}

std::optional<TrackQuery> TrackQuery::parse(const QString &text, QString *error)
{
    TrackQuery query;
    Parser parser(text);
    try {
        // Exceptions thrown while parsing become the error text instead of leaving this function.
        if (parser.parse(query.groups_))
            return query;
    } catch (const std::exception &failure) {
        parser.error_ = QString::fromUtf8(failure.what());
    }
    if (error)
        *error = parser.error_;
    return std::nullopt;
}

void TrackQuery::bind(const QStringList &search_keys)
{
    for (std::vector<Term> &group : groups_) {
        for (Term &term : group) {
            // Text terms and Missing terms may read a segment; numeric comparisons and ranges
            // always read numbers. A field absent from search_keys gets -1 from indexOf and is
            // read from the track.
            const bool readable = !term.numeric || term.kind == Term::Kind::Missing;
            term.segment =
                readable && search_value_is_field(term.field) ? int(search_keys.indexOf(term.field)) : -1;
        }
    }
}

namespace {

// Whether `needle` occurs in `text`, both folded. A filter asks this of every row at a keystroke,
// over short texts, so the search is inline: eight places at a time are tested for the needle's
// first two characters together (one character alone leaves many places to compare in vain, in
// "album" and "kbps" for "be"), and the rest of the needle is compared only where both hold.
bool contains_text(QStringView text, QStringView needle)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return true;
    if (n > text.size())
        return false;
    const char16_t *s = text.utf16();
    const char16_t *p = needle.utf16();
    // With text length 20 and needle length 3, last is 17.
    const qsizetype last = text.size() - n; // the last place the needle can start
    const auto rest_at = [&](qsizetype at) { return std::equal(p + 1, p + n, s + at + 1); };
    qsizetype at = 0;
#if VELLORA_SSE2
    // Places at..at+7 are tested together while the block's last place plus one more character
    // (the second of a pair, or past the end for a one-character needle) is inside the text.
    const __m128i first = _mm_set1_epi16(short(p[0]));
    const __m128i second = _mm_set1_epi16(short(n > 1 ? p[1] : 0));
    // at + 7 <= last lets all eight places hold the needle; at + 8 < size keeps the second load,
    // which reads s[at + 1..at + 8], inside the text. For text 20 and needle 3, blocks start at 0
    // and 8, and places 16 and 17 are left to the loop below.
    for (; at + 7 <= last && at + 8 < text.size(); at += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + at));
        __m128i hits = _mm_cmpeq_epi16(here, first);
        if (n > 1) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + at + 1));
            hits = _mm_and_si128(hits, _mm_cmpeq_epi16(next, second));
        }
        // Two bits a place.
        for (unsigned mask = unsigned(_mm_movemask_epi8(hits)); mask != 0;
             mask &= mask - 1, mask &= mask - 1) {
            if (rest_at(at + std::countr_zero(mask) / 2))
                return true;
        }
    }
#endif
    // Finishes the places the blocks left, or every place when SSE2 is unavailable.
    for (; at <= last; ++at) {
        if (s[at] == p[0] && rest_at(at))
            return true;
    }
    return false;
}

// The folded value of the segment-th key in a searched text.
QStringView segment_of(QStringView words_text, int segment)
{
    // Skips one VALUE_END for each earlier segment; a segment past the last mark gives an empty
    // view.
    qsizetype start = 0;
    for (int i = 0; i < segment; ++i) {
        start = words_text.indexOf(VALUE_END, start);
        if (start < 0)
            return {};
        ++start;
    }
    const qsizetype end = words_text.indexOf(VALUE_END, start);
    // For "abc" VALUE_END "def" VALUE_END, segment 1 is "def"; a last value without a mark runs to
    // the end.
    return words_text.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

TrackNumbers TrackNumbers::of(const Track &track)
{
    TrackNumbers numbers;
    // Values are indexed by Number in enum order; index 0 (None) is always NaN, and NaN marks a
    // number the track lacks.
    for (size_t i = 0; i < numbers.values.size(); ++i) {
        const std::optional<double> value = track_number_value(track, Number(i));
        numbers.values[i] = value ? *value : std::numeric_limits<double>::quiet_NaN();
    }
    return numbers;
}
static_assert(std::tuple_size_v<decltype(TrackNumbers::values)> == size_t(Number::Duration) + 1);

namespace {

std::optional<double> number_of(int number, const Track &track, const double *const *numbers, size_t row)
{
    // Without stored numbers the value is worked out from the track; otherwise numbers[number] is
    // that field's column and row selects the track.
    if (!numbers)
        return track_number_value(track, Number(number));
    const double value = numbers[number][row];
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

} // namespace

bool TrackQuery::term_matches(const Term &term, const Track &track, QStringView words_text,
                              const double *const *numbers, size_t row) const
{
    switch (term.kind) {
    case Term::Kind::Word:
        // Words search the whole searched text, across all its segments.
        return contains_text(words_text, term.needle);
    case Term::Kind::Contains:
        if (term.segment >= 0)
            return contains_text(segment_of(words_text, term.segment), term.needle);
        // With no segment the field is folded again for each track.
        return fold_for_search(field_text(track, term.field)).contains(term.needle);
    case Term::Kind::Equals:
        if (term.segment >= 0)
            return segment_of(words_text, term.segment) == term.needle;
        return fold_for_search(field_text(track, term.field)) == term.needle;
    case Term::Kind::Missing:
        // Numbers kept as tag text are missing when the text is; the others when they are 0.
        if (term.segment >= 0)
            return segment_of(words_text, term.segment).trimmed().isEmpty();
        // "missing:track" is true for a blank track tag; "missing:rating" for rating 0 and
        // "missing:bitrate" for bitrate 0, since both come back as no number.
        if (term.field != RATING_WMP_KEY && is_tag_key(term.field))
            return field_text(track, term.field).trimmed().isEmpty();
        return !number_of(term.number, track, numbers, row).has_value();
    case Term::Kind::Compare:
    case Term::Kind::Range: {
        const std::optional<double> value = number_of(term.number, track, numbers, row);
        if (!value)
            return false;
        if (term.kind == Term::Kind::Range)
            return (!term.has_low || *value >= term.low) && (!term.has_high || *value <= term.high);
        switch (term.op) {
        case Term::Op::Less:
            return *value < term.low;
        case Term::Op::LessEqual:
            return *value <= term.low;
        case Term::Op::Greater:
            return *value > term.low;
        case Term::Op::GreaterEqual:
            return *value >= term.low;
        case Term::Op::Equal:
            // Equality is exact: "duration=215" finds 215000 ms but not 215500 ms, which is 215.5
            // s.
            return *value == term.low;
        }
    }
    }
    return false;
}

bool TrackQuery::matches(const Track &track, QStringView words_text, const TrackNumbers *numbers) const
{
    if (!numbers)
        return matches_at(track, words_text, nullptr, 0);
    // Points each field at the single value of the record, so matches_at reads row 0.
    std::array<const double *, std::tuple_size_v<decltype(TrackNumbers::values)>> fields{};
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i] = &numbers->values[i];
    return matches_at(track, words_text, fields.data(), 0);
}

NumberColumns::Fields NumberColumns::fields() const
{
    Fields fields{};
    // One pointer per column, indexed by row in matches_at.
    for (size_t i = 0; i < FIELDS; ++i)
        fields[i] = columns[i].data();
    return fields;
}

bool TrackQuery::matches(const Track &track, QStringView words_text, const NumberColumns &numbers,
                         size_t row) const
{
    return matches_at(track, words_text, numbers.fields().data(), row);
}

bool TrackQuery::matches_at(const Track &track, QStringView words_text, const double *const *numbers,
                            size_t row) const
{
    // An empty query matches every track.
    if (groups_.empty())
        return true;
    for (const std::vector<Term> &group : groups_) {
        bool all = true;
        for (const Term &term : group) {
            // A term passes when its result differs from its negation, so "-genre:rock" passes for
            // tracks without "rock" in their genre.
            if (term_matches(term, track, words_text, numbers, row) == term.negated) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

bool TrackQuery::reads_numbers() const
{
    for (const std::vector<Term> &group : groups_) {
        for (const Term &term : group) {
            // Missing terms on numeric fields count too, since term_matches reads their numbers.
            if (term.numeric)
                return true;
        }
    }
    return false;
}

namespace {

// Whether every track the terms `now` all hold for also has every term of `before`: `now` repeats
// `before`, perhaps with longer texts to contain, and adds terms after it.
bool group_narrows(const std::vector<Term> &now, const std::vector<Term> &before)
{
    if (now.size() < before.size())
        return false;
    for (size_t i = 0; i < before.size(); ++i) {
        const Term &old_term = before[i], &new_term = now[i];
        // Identical terms hold for the same tracks.
        if (old_term == new_term)
            continue;
        // A longer needle finds a subset of what its part found; for exclusions the opposite holds.
        const bool contains_kind = old_term.kind == Term::Kind::Word || old_term.kind == Term::Kind::Contains;
        // "artist:beatles genre:rock" narrows "artist:beat"; "-beatles" does not narrow "-beat",
        // since it excludes fewer tracks.
        if (!contains_kind || old_term.negated || new_term.negated || old_term.kind != new_term.kind ||
            old_term.field != new_term.field || !new_term.needle.contains(old_term.needle))
            return false;
    }
    return true;
}

} // namespace

bool TrackQuery::narrows(const TrackQuery &previous) const
{
    // An empty previous query found every track, so any query narrows it; an empty new query finds
    // every track and so narrows nothing smaller.
    if (previous.groups_.empty())
        return true;
    if (groups_.empty())
        return false;
    // Each alternative must find only tracks that one of the previous alternatives found.
    return std::all_of(groups_.begin(), groups_.end(), [&](const std::vector<Term> &group) {
        return std::any_of(previous.groups_.begin(), previous.groups_.end(),
                           [&](const std::vector<Term> &before) { return group_narrows(group, before); });
    });
}

} // namespace vellora
