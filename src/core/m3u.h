#pragma once

#include "core/track.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vellora {

// The audio files an M3U or M3U8 playlist names: UTF-8 (a leading byte-order mark skipped), else
// CP932; relative paths taken against the playlist's folder; only existing files with a supported
// extension, as absolute resolved paths; repeats kept. Throws UserError for text in neither
// encoding and FileSystemError when the file cannot be read.
QStringList read_m3u_paths(const QString &m3u_path);
// The same for the bytes of a playlist that lives in `folder`.
QStringList parse_m3u_paths(const QByteArray &bytes, const QString &folder);

// The text of an extended M3U playlist of the tracks, with line feeds ("\n").
QString m3u_content(const std::vector<const Track *> &tracks);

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
