#pragma once

#include "core/m3u.h"

#include <QString>
#include <QStringList>

namespace vellora {

// What an M3U import tells the user, in the current language: how many tracks it kept, and how
// many lines it skipped for which reasons.
QString m3u_import_summary(const QString &playlist_name, const M3uImport &import);
// The skipped lines as "line: reason", in file order.
QStringList m3u_skipped_lines(const M3uImport &import);

} // namespace vellora
