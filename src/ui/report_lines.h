#pragma once

#include <QStringList>

namespace vellora {

// The failure lines a batch shows: the first eight, then "…" when there were more.
inline QString first_report_lines(const QStringList &lines)
{
    constexpr qsizetype MAX_LINES = 8;
    QStringList shown = lines.mid(0, MAX_LINES);
    if (lines.size() > MAX_LINES)
        shown << QStringLiteral("…");
    return shown.join(u'\n');
}

} // namespace vellora
