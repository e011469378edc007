/*
 * Keeps the process-wide interface language, always "ja" or "en", and picks English or Japanese
 * texts by it.
 */
#include "core/i18n.h"

namespace vellora {
namespace {
QString g_language = QStringLiteral("en");
}

QString normalize_language(const QVariant &value)
{
    // "JA_jp" becomes "ja-jp" and so "ja"; null, "fr" or "jav" give "en".
    const QString text = value.isNull() ? QString() : value.toString().toLower().replace(u'_', u'-');
    if (text == u"ja" || text.startsWith(u"ja-"))
        return QStringLiteral("ja");
    return QStringLiteral("en");
}

QString set_language(const QVariant &value)
{
    g_language = normalize_language(value);
    return g_language;
}

QString current_language()
{
    return g_language;
}

QString tr(const QString &english, const QString &japanese)
{
    return g_language == u"ja" ? japanese : english;
}

QString tracks(qint64 count)
{
    if (g_language == u"ja")
        return QString::number(count) + QString::fromUtf8(" 曲");
    // 1 gives "1 track"; 0 and 2 give "0 tracks" and "2 tracks".
    return QString::number(count) + (count == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"));
}

} // namespace vellora
