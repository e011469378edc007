/*
 * Provides small text helpers for the settings and tag code: ASCII-fast case folding, lenient
 * conversion of JSON values to text and whole numbers, and line splitting. json_to_integer hands
 * strings to text_to_integer, so both accept the same spellings. split_lines takes its set of
 * breaks from is_line_break.
 */
#include "core/text_util.h"

#include <cmath>
#include <limits>

namespace vellora {

QString case_fold(const QString &text)
{
    // Within ASCII, case folding maps A to Z onto a to z and nothing else. Plain ASCII texts (most
    // paths and file names) are folded here without Qt's Unicode tables, and returned as they are
    // (shared, not copied) when they hold no capital.
    const auto *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype first_capital = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 0x80)
            return text.toCaseFolded();
        if (first_capital < 0 && c >= u'A' && c <= u'Z')
            first_capital = i;
    }
    if (first_capital < 0)
        return text;
    QString folded(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    for (qsizetype i = 0; i < size; ++i)
        out[i] = data[i] >= u'A' && data[i] <= u'Z' ? char16_t(data[i] + (u'a' - u'A')) : data[i];
    return folded;
}

QString json_to_text(const Json &value)
{
    if (value.is_string())
        return to_qstring(value.get_ref<const std::string &>());
    if (value.is_null())
        return {};
    return to_qstring(value.dump());
}

// Examples: " +42 " gives 42, "-" and "1.5" give nothing, and a digit string too large for qint64
// gives nothing because toLongLong then reports failure.
std::optional<qint64> text_to_integer(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (trimmed[0] == u'+' || trimmed[0] == u'-')
        ++i;
    if (i == trimmed.size())
        return std::nullopt;
    for (qsizetype j = i; j < trimmed.size(); ++j) {
        if (trimmed[j] < u'0' || trimmed[j] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<qint64> json_to_integer(const Json &value)
{
    // Unsigned values above the qint64 range are clamped to its maximum instead of being rejected.
    if (value.is_number_integer())
        return value.is_number_unsigned()
                   ? qint64(std::min<std::uint64_t>(value.get<std::uint64_t>(),
                                                    std::numeric_limits<qint64>::max()))
                   : value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 9.2e18 lies just below 2^63, so every accepted value fits once truncated; -3.7 gives -3.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(number));
    }
    if (value.is_string())
        return text_to_integer(json_to_text(value));
    return std::nullopt;
}

bool is_line_break(QChar character)
{
    const char16_t c = character.unicode();
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E ||
           c == 0x85 || c == 0x2028 || c == 0x2029;
}

QStringList split_lines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (!is_line_break(text[i]))
            continue;
        lines << text.mid(start, i - start);
        // CR followed directly by LF counts as one break, so "a\r\nb" gives two lines, not three.
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Only non-empty trailing text forms a last line: "a\n" gives ["a"], "a\n\nb" keeps its empty
    // middle line, and empty text gives an empty list.
    if (start < size)
        lines << text.mid(start);
    return lines;
}

} // namespace vellora
