#pragma once

#include "core/track.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vellora {

// The extension of a file name, dot included: it starts at the last dot, provided that dot is
// neither the first nor the last character of the name. Empty when there is none.
QString file_extension(const QString &file_name);
// The file name without its extension.
QString file_stem(const QString &file_name);
// The last component of a path, accepting both '/' and '\' as separators.
QString last_path_component(const QString &path);

// The files named by the paths and found at every depth below the folders among them, in order,
// that `accept` keeps; each resolved (links followed) and kept once, ignoring letter case.
// What cannot be read is not skipped in silence: `problems` receives "{name}: {reason}" for a
// named file that is not a regular file (a FIFO, a device), a name that is not valid in the
// system's encoding, a path too long for the system and a folder that cannot be entered.
// `folded_paths`, when given, receives each found path case-folded, in the same order.
QStringList discover_files(const QStringList &paths, const std::function<bool(const QString &)> &accept,
                           QStringList *problems = nullptr, QStringList *folded_paths = nullptr);

// Whether sanitising replaces the character: those no Windows file name may hold, the C categories
// (control and format characters among them) and what code page 932 cannot encode.
bool replaced_in_file_names(char32_t code_point);
// A text made safe as part of a Windows file name (NFKC, no reserved or CP932-unencodable
// characters, no device names, at most 180 characters). May be empty.
QString sanitize_filename_component(const QString &text);

// The number part of a built file name: digits zero-padded to two places, otherwise the sanitised
// text, otherwise the fallback number.
QString filename_tag_number(const QString &value, qint64 fallback);

// The file name for a record by pattern ("track_title" or "disc_track_title").
QString build_tag_filename(const Track &track, qint64 fallback_track_number, const QString &pattern);

} // namespace vellora

namespace vellora {

// What saving a table row does to its record before writing: an empty track number becomes the
// row number plus one (two digits at least); with a pattern other than "off" a file that is not a
// CUE track gets the name the pattern builds.
void prepare_track_for_save(Track &track, qint64 row, const QString &pattern);

} // namespace vellora
