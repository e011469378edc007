#pragma once

#include "core/track.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vellora {

// A line of a playlist that names no usable audio file, and why.
struct M3uSkippedLine
{
    enum class Reason { MissingFile, UnsupportedType, WebAddress };
    QString line;
    Reason reason;
};

// What an import keeps and what it leaves out, in file order.
struct M3uImport
{
    QStringList paths;
    std::vector<M3uSkippedLine> skipped;
};

// The audio files an M3U or M3U8 playlist names: UTF-8 (a leading byte-order mark skipped), else
// CP932; relative paths taken against the playlist's folder; only existing files with a supported
// extension, as absolute resolved paths; repeats kept. Throws UserError for text in neither
// encoding and FileSystemError when the file cannot be read.
QStringList read_m3u_paths(const QString &m3u_path);
// The same for the bytes of a playlist that lives in `folder`.
QStringList parse_m3u_paths(const QByteArray &bytes, const QString &folder);
// The same, with the path lines that were left out.
M3uImport read_m3u(const QString &m3u_path);
M3uImport parse_m3u(const QByteArray &bytes, const QString &folder);

// The text of an extended M3U playlist of the tracks, with line feeds ("\n"). Every line stays one
// line when read back: line breaks in a title become spaces, and a track whose path holds a line
// break cannot be listed at all; such paths go to `unlisted` (when given) and nowhere else.
QString m3u_content(const std::vector<const Track *> &tracks, QStringList *unlisted = nullptr);

// The report line of a track m3u_content could not list: "{file name}: {reason}".
QString m3u_unlisted_line(const QString &path);

// The file's bytes for an extension: ".m3u8" is UTF-8 with a byte-order mark; ".m3u" is CP932
// when every character fits, else UTF-8 with a byte-order mark. Line feeds become the platform's
// line break.
QByteArray encode_m3u(const QString &content, const QString &file_name);

// The export file name: an extension other than ".m3u"/".m3u8" is replaced (or added) by the one
// the selected filter names.
QString m3u_export_file_name(const QString &chosen, const QString &selected_filter);

// `base`, or "base (2)", "base (3)" … whichever no existing playlist has.
QString unique_playlist_name(const QString &base, const QStringList &existing);

} // namespace vellora
