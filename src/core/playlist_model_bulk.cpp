// The model's bulk operations: each applies its changes through the change rule inside one edit
// group, so that a single Undo takes back the whole operation.
#include "core/i18n.h"
#include "core/playlist_model.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Trims only the end, so leading spaces stay and a title of spaces alone becomes empty: "Song  "
// gives "Song".
QString without_trailing_space(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

// Zero-pads the decimal form on the left to at least `width` characters, and never cuts a longer
// number: padded(7, 2) gives "07" and padded(123, 2) gives "123".
QString padded(qint64 number, qsizetype width)
{
    return QString::number(number).rightJustified(width, u'0');
}

} // namespace

// Builds the row list 0, 1, …, size−1 and passes it to the overload below, so the rows are
// numbered in model order starting at row 0.
void PlaylistModel::auto_number(int disc_number, int first_track_number)
{
    QList<int> rows(qsizetype(tracks().size()));
    std::iota(rows.begin(), rows.end(), 0);
    auto_number(disc_number, first_track_number, rows);
}

// The i-th entry of `rows` gets track number first_track_number + i, so the list order decides the
// numbering, not the row order. Every row gets the same disc number, disc total and track total.
void PlaylistModel::auto_number(int disc_number, int first_track_number, const QList<int> &rows)
{
    const int count = int(rows.size());
    if (count == 0)
        return;
    const QString disc = padded(disc_number, 2);
    // The sum is done in qint64 so that a large first number cannot overflow int. For example, a
    // first number of 1 with 12 rows gives 12.
    const qint64 final_number = qint64(first_track_number) + count - 1;
    // The width is the digit count of the last number, with a minimum of 2. First 1 with 12 rows
    // gives width 2, so "01" to "12". First 95 with 10 rows gives a last number of 104, width 3,
    // so "095" to "104".
    const qsizetype width = std::max<qsizetype>(2, QString::number(final_number).size());
    const QString total = padded(final_number, width);

    // These hold the lowest and highest row that changed, for a single announcement; −1 means no
    // row has changed yet.
    int first_changed = -1;
    int last_changed = -1;
    // Every apply_change between this call and end_edit_group falls in one group, so one Undo
    // reverts the whole numbering.
    begin_edit_group();
    for (int i = 0; i < count; ++i) {
        const int row = rows[i];
        // A row out of range is skipped, but i still advances, so the next row does not take over
        // the skipped row's number.
        if (row < 0 || row >= int(tracks().size()))
            continue;
        // `|=` does not short-circuit, so all four keys are always applied. The row counts as
        // changed when any one of them differed.
        bool changed = apply_change(row, u"discnumber"_s, disc);
        changed |= apply_change(row, u"disctotal"_s, disc);
        changed |= apply_change(row, u"track"_s, padded(qint64(first_track_number) + i, width));
        changed |= apply_change(row, u"tracktotal"_s, total);
        if (changed) {
            // min and max are used because `rows` may come in any order.
            first_changed = first_changed < 0 ? row : std::min(first_changed, row);
            last_changed = std::max(last_changed, row);
        }
    }
    // The group is closed before the announcement, so listeners are told only after the edit is
    // complete.
    end_edit_group();
    if (first_changed < 0)
        return;
    // One announcement covers everything from the lowest to the highest changed row, including any
    // unchanged rows between them.
    announce(first_changed, last_changed, {u"discnumber"_s, u"disctotal"_s, u"track"_s, u"tracktotal"_s});
    Q_EMIT tracksChanged();
}

// Each title loses any known suffix at its end and then gets `suffix` appended. Returns how many
// titles changed. An empty trimmed suffix throws before any edit group is opened.
int PlaylistModel::apply_title_suffix(const QList<int> &rows, const QString &suffix,
                                      const QStringList &known_suffixes, bool insert_space)
{
    const QString chosen = suffix.trimmed();
    if (chosen.isEmpty())
        throw std::invalid_argument(vellora::tr("The suffix is empty.", "接尾辞が空欄です。").toStdString());

    // The chosen suffix comes first, then the known ones, then two built-in ones. Each is trimmed
    // and empties are dropped. `folded` holds the case-folded keys, so a repeat that differs only
    // in case is dropped and the first spelling is kept.
    QStringList candidates;
    QStringList folded;
    for (const QString &raw :
         QStringList{chosen} + known_suffixes + QStringList{u"(off vocal)"_s, u"(instrumental)"_s}) {
        const QString candidate = raw.trimmed();
        if (candidate.isEmpty() || folded.contains(case_fold(candidate)))
            continue;
        candidates << candidate;
        folded << case_fold(candidate);
    }
    // Longest first, and stable so equal lengths keep their order. A longer suffix that ends with
    // a shorter one is therefore removed whole: with "(off vocal)" and "vocal)", "Song (off
    // vocal)" becomes "Song", not "Song (off".
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // Each pattern is any whitespace, then the escaped candidate taken literally, then any
    // whitespace, then the end of the text. Case is ignored.
    std::vector<QRegularExpression> patterns;
    for (const QString &candidate : std::as_const(candidates))
        patterns.emplace_back(u"\\s*"_s + QRegularExpression::escape(candidate) + u"\\s*$"_s,
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);

    int first_changed = -1;
    int last_changed = -1;
    int changed_rows = 0;
    begin_edit_group();
    for (const int row : existing_rows(rows)) {
        QString base = without_trailing_space(tracks()[row]->title);
        // Stripping repeats until no pattern matches, and each pass restarts from the longest
        // pattern. Stacked suffixes all go: "Song (instrumental) (off vocal)" becomes "Song
        // (instrumental)" and then "Song".
        for (bool stripped = true; stripped;) {
            stripped = false;
            for (const QRegularExpression &pattern : patterns) {
                const QRegularExpressionMatch match = pattern.match(base);
                if (match.hasMatch()) {
                    // The match starts at the whitespace before the suffix, so cutting there
                    // leaves the base; the trim removes any space that remains.
                    base = without_trailing_space(base.left(match.capturedStart()));
                    stripped = true;
                    break;
                }
            }
        }
        // The space is added only when asked for and the base is not empty, so a title made only
        // of suffixes becomes `chosen` with no leading space. Example: "Song" + " " + "(off
        // vocal)".
        const QString title = base + (insert_space && !base.isEmpty() ? u" "_s : QString()) + chosen;
        if (apply_change(row, u"title"_s, title)) {
            ++changed_rows;
            // Unlike auto_number, this keeps the first and the latest changed row in iteration
            // order, not the minimum and maximum.
            first_changed = first_changed < 0 ? row : first_changed;
            last_changed = row;
        }
    }
    end_edit_group();
    if (changed_rows > 0) {
        announce(first_changed, last_changed, {u"title"_s});
        Q_EMIT tracksChanged();
    }
    return changed_rows;
}

// Applies one set of key/value pairs to every listed row and returns how many rows changed. Keys
// that fail is_tag_key are dropped. The rating value goes through rating_from_value, and every
// other value becomes trimmed text.
int PlaylistModel::apply_bulk_values(const QList<int> &rows,
                                     const std::vector<std::pair<QString, QVariant>> &values)
{
    // The values are normalised once, before the row loop, not once per row. When none survive,
    // the function returns 0 without opening an edit group.
    std::vector<std::pair<QString, QVariant>> changes;
    for (const auto &[key, value] : values) {
        if (!is_tag_key(key))
            continue;
        changes.emplace_back(key, key == RATING_WMP_KEY ? QVariant(rating_from_value(value))
                                                        : QVariant(value.toString().trimmed()));
    }
    if (changes.empty())
        return 0;

    int first_changed = -1;
    int last_changed = -1;
    int changed_rows = 0;
    // Holds each key that changed in at least one row, once each and in order of first change.
    // Only these keys are announced.
    QStringList changed_keys;
    begin_edit_group();
    for (const int row : existing_rows(rows)) {
        bool row_changed = false;
        for (const auto &[key, value] : changes) {
            if (apply_change(row, key, value)) {
                row_changed = true;
                if (!changed_keys.contains(key))
                    changed_keys << key;
            }
        }
        if (row_changed) {
            ++changed_rows;
            first_changed = first_changed < 0 ? row : first_changed;
            last_changed = row;
        }
    }
    end_edit_group();
    // When nothing changed, the group has still been opened and closed, but there is no
    // announcement and no tracksChanged.
    if (changed_rows == 0)
        return 0;
    announce(first_changed, last_changed, changed_keys);
    Q_EMIT tracksChanged();
    return changed_rows;
}

// Like apply_bulk_values, except each row carries its own pairs, which are normalised inside the
// loop. The row range is checked against tracks_ directly. A row listed twice is applied twice, so
// its later values win.
int PlaylistModel::apply_row_values(
    const std::vector<std::pair<int, std::vector<std::pair<QString, QVariant>>>> &rows)
{
    int first_changed = -1;
    int last_changed = -1;
    int changed_rows = 0;
    QStringList changed_keys;
    begin_edit_group();
    for (const auto &[row, values] : rows) {
        if (row < 0 || row >= int(tracks_.size()))
            continue;
        bool row_changed = false;
        for (const auto &[key, value] : values) {
            if (!is_tag_key(key))
                continue;
            const QVariant normalised = key == RATING_WMP_KEY ? QVariant(rating_from_value(value))
                                                              : QVariant(value.toString().trimmed());
            if (apply_change(row, key, normalised)) {
                row_changed = true;
                if (!changed_keys.contains(key))
                    changed_keys << key;
            }
        }
        if (row_changed) {
            ++changed_rows;
            // min and max are used because the row entries may come in any order.
            first_changed = first_changed < 0 ? row : std::min(first_changed, row);
            last_changed = std::max(last_changed, row);
        }
    }
    end_edit_group();
    if (changed_rows == 0)
        return 0;
    announce(first_changed, last_changed, changed_keys);
    Q_EMIT tracksChanged();
    return changed_rows;
}

} // namespace vellora
