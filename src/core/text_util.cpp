#include "core/text_util.h"

#include <cmath>
#include <limits>

namespace vellora {

QString case_fold(const QString &text)
{
    return text.toCaseFolded();
}

QString json_to_text(const Json &value)
{
    if (value.is_string())
        return to_qstring(value.get_ref<const std::string &>());
    if (value.is_null())
        return {};
    return to_qstring(value.dump());
}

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
    if (value.is_number_integer())
        return value.is_number_unsigned()
                   ? qint64(std::min<std::uint64_t>(value.get<std::uint64_t>(), std::numeric_limits<qint64>::max()))
                   : value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(number));
    }
    if (value.is_string())
        return text_to_integer(json_to_text(value));
    return std::nullopt;
}

QStringList split_lines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        const bool is_break = c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D
                              || c == 0x1E || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!is_break)
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << text.mid(start);
    return lines;
}

} // namespace vellora
