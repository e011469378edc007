#pragma once

#include <QString>
#include <QVariant>

namespace vellora {

// The process-wide display language: "en" or "ja". Every bilingual text is chosen through tr() at
// the moment it is set, so a language change must be followed by re-setting every text.

QString normalize_language(const QVariant &value);
QString set_language(const QVariant &value);
QString current_language();

QString tr(const QString &english, const QString &japanese);
inline QString tr(const char *english, const char *japanese)
{
    return tr(QString::fromUtf8(english), QString::fromUtf8(japanese));
}

// A count of tracks as words: "1 track", "0 tracks", "3 曲".
QString tracks(qint64 count);

} // namespace vellora
