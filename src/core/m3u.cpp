/*
 * Imports and exports M3U playlists. parse_m3u decodes the bytes, resolves each path line against
 * the playlist's folder and sorts every line into kept paths or skipped lines with a reason;
 * read_m3u and the path-only wrappers feed it. For export, m3u_content builds extended M3U text,
 * encode_m3u chooses the bytes by extension, and m3u_export_file_name and unique_playlist_name
 * settle the names.
 */
#include "core/m3u.h"

#include "core/errors.h"
#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/i18n.h"
#include "core/text_codecs.h"
#include "core/text_util.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vellora {

using namespace Qt::StringLiterals;

QStringList read_m3u_paths(const QString &m3u_path)
{
    return read_m3u(m3u_path).paths;
}

QStringList parse_m3u_paths(const QByteArray &data, const QString &folder_path)
{
    return parse_m3u(data, folder_path).paths;
}

M3uImport read_m3u(const QString &m3u_path)
{
    return parse_m3u(read_file_bytes(m3u_path), QFileInfo(m3u_path).absolutePath());
}

M3uImport parse_m3u(const QByteArray &data, const QString &folder_path)
{
    // Only one UTF-8 mark is dropped, and the strict UTF-8 decode must fail entirely before CP932
    // is tried.
    const QByteArray bytes = data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
    std::optional<QString> text = decode_utf8_strict(bytes);
    if (!text)
        text = decode_cp932_strict(bytes);
    if (!text)
        throw UserError(tr("The playlist file is neither UTF-8 nor CP932 text.",
                           "プレイリストファイルがUTF-8でもCP932でもありません。"));

    // A scheme of at least two characters followed by "://" marks a web address, so a single drive
    // letter never matches.
    static const QRegularExpression web_address(u"^[A-Za-z][A-Za-z0-9+.-]+://"_s);
    const QDir folder(folder_path);
    M3uImport result;
    for (const QString &raw : split_lines(*text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString candidate = folder.filePath(line); // an absolute line stays as it is
        const QFileInfo info(candidate);
        // The order of the tests sets the reason: an existing file with a supported extension is
        // kept, then web addresses are skipped, then any other existing path (a folder too) is
        // unsupported, and everything else is missing.
        if (info.isFile() && has_supported_extension(candidate))
            result.paths << resolved_path(candidate);
        else if (web_address.match(line).hasMatch())
            result.skipped.push_back({line, M3uSkippedLine::Reason::WebAddress});
        else if (info.exists())
            result.skipped.push_back({line, M3uSkippedLine::Reason::UnsupportedType});
        else
            result.skipped.push_back({line, M3uSkippedLine::Reason::MissingFile});
    }
    return result;
}

QString m3u_content(const std::vector<const Track *> &tracks, QStringList *unlisted)
{
    const auto one_line = [](QString text) {
        for (QChar &c : text) {
            if (is_line_break(c))
                c = u' ';
        }
        return text;
    };
    QString content = u"#EXTM3U\n"_s;
    for (const Track *track : tracks) {
        if (std::any_of(track->path.cbegin(), track->path.cend(), is_line_break)) {
            if (unlisted)
                *unlisted << track->path;
            continue;
        }
        // A duration of 0 is written as -1, the extended M3U value for an unknown length; other
        // durations are truncated to whole seconds, e.g. 215900 ms gives 215.
        const qint64 seconds = track->duration_ms == 0 ? -1 : track->duration_ms / 1000;
        QStringList display;
        if (!track->artist.isEmpty())
            display << track->artist;
        if (!track->title.isEmpty())
            display << track->title;
        // Artist and title join as "Artist - Title", or either one alone, with line breaks turned
        // into spaces.
        content += u"#EXTINF:"_s + QString::number(seconds) + u',' + one_line(display.join(u" - "_s)) + u'\n';
        content += track->path + u'\n';
    }
    return content;
}

QString m3u_unlisted_line(const QString &path)
{
    return last_path_component(path) + u": "_s +
           tr("Its path holds a line break, which a playlist line cannot hold, so it was not exported.",
              "パスに改行が含まれており、プレイリストの1行に書けないため、書き出していません。");
}

QByteArray encode_m3u(const QString &content, const QString &file_name)
{
#ifdef VELLORA_CRLF_LINE_BREAKS
    const QString text = QString(content).replace(u"\n"_s, u"\r\n"_s);
#else
    const QString &text = content;
#endif
    // Only a .m3u name, in any letter case, tries CP932; when encode_cp932 gives nothing, UTF-8
    // with a mark is used instead.
    if (file_extension(file_name).toLower() == u".m3u") {
        if (std::optional<QByteArray> cp932 = encode_cp932(text))
            return *cp932;
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

QString m3u_export_file_name(const QString &chosen, const QString &selected_filter)
{
    const QString name = last_path_component(chosen);
    const QString extension = file_extension(name);
    if (extension.toLower() == u".m3u" || extension.toLower() == u".m3u8")
        return chosen;
    // A filter naming "*.m3u)" and no "*.m3u8" chooses plain .m3u, and any other filter gives
    // .m3u8; the old extension is removed first, e.g. "list.txt" becomes "list.m3u8".
    const bool plain_m3u = selected_filter.contains(u"*.m3u)"_s) && !selected_filter.contains(u"*.m3u8"_s);
    return chosen.left(chosen.size() - extension.size()) + (plain_m3u ? u".m3u"_s : u".m3u8"_s);
}

QString unique_playlist_name(const QString &base, const QStringList &existing)
{
    QString name = base;
    // Counting starts at 2, so existing "Mix" and "Mix (2)" give "Mix (3)"; names are compared
    // case-sensitively.
    for (int n = 2; existing.contains(name); ++n)
        name = u"%1 (%2)"_s.arg(base).arg(n);
    return name;
}

} // namespace vellora
