/*
 * Turns the result of reading an M3U file into texts for the user: one summary sentence that
 * counts the kept tracks and, when lines were skipped, how many were skipped for each reason, plus
 * a list with one "line: reason" entry per skipped line. Each text is built in English and in
 * Japanese, and vellora::tr picks one of the two.
 */
#include "ui/table/m3u_import_report.h"

#include "core/i18n.h"

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

using Reason = M3uSkippedLine::Reason;

// Joins a count to the singular or plural noun: counted(1, "line", "lines") gives "1 line", while
// 0 and 3 give "0 lines" and "3 lines".
QString counted(qsizetype count, const char *one, const char *many)
{
    return QString::number(count) + u' ' + QString::fromUtf8(count == 1 ? one : many);
}

QString reason_text(Reason reason)
{
    switch (reason) {
    case Reason::MissingFile:
        return vellora::tr("file not found", "ファイルが見つかりません");
    case Reason::UnsupportedType:
        return vellora::tr("unsupported file type", "未対応のファイル形式です");
    case Reason::WebAddress:
        // WebAddress, and any value the cases above do not name, reaches the return after the
        // switch.
        break;
    }
    return vellora::tr("web address, not a file", "ファイルではなくWebアドレスです");
}

} // namespace

QString m3u_import_summary(const QString &playlist_name, const M3uImport &import)
{
    const auto kept = qint64(import.paths.size());
    QString text = vellora::tr("Imported \"%1\" with %2.", "「%1」を読み込みました（%2）。")
                       .arg(playlist_name, tracks(kept));
    if (import.skipped.empty())
        return text;

    qsizetype missing = 0, unsupported = 0, web = 0;
    for (const M3uSkippedLine &line : import.skipped) {
        // Each comparison adds 1 when true and 0 otherwise, so a skipped line counts only toward
        // the reason it matches.
        missing += line.reason == Reason::MissingFile;
        unsupported += line.reason == Reason::UnsupportedType;
        web += line.reason == Reason::WebAddress;
    }
    // English counts take plural forms and come first; Japanese ones follow their noun.
    QStringList reasons;
    if (missing > 0)
        reasons << vellora::tr(counted(missing, "missing file", "missing files"),
                               u"見つからないファイル %1"_s.arg(missing));
    if (unsupported > 0)
        reasons << vellora::tr(counted(unsupported, "unsupported file type", "unsupported file types"),
                               u"未対応の形式 %1"_s.arg(unsupported));
    // Reasons with no lines are left out: 2 missing files and 1 web address give " Skipped 3 lines
    // (2 missing files, 1 web address)."
    if (web > 0)
        reasons << vellora::tr(counted(web, "web address", "web addresses"), u"Webアドレス %1"_s.arg(web));
    const auto skipped = qsizetype(import.skipped.size());
    return text + vellora::tr(u" Skipped "_s + counted(skipped, "line", "lines") + u" ("_s +
                                  reasons.join(u", "_s) + u")."_s,
                              u"%1 行をスキップしました（%2）。"_s.arg(skipped).arg(reasons.join(u"、"_s)));
}

QStringList m3u_skipped_lines(const M3uImport &import)
{
    QStringList lines;
    for (const M3uSkippedLine &line : import.skipped)
        lines << line.line + u": "_s + reason_text(line.reason);
    return lines;
}

} // namespace vellora
