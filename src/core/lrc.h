#pragma once

#include "core/track.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vellora {

struct LrcEntry
{
    std::optional<qint64> timestamp_ms; // none for a line without time
    QString text;
    friend bool operator==(const LrcEntry &, const LrcEntry &) = default;
};

struct LrcDocument
{
    std::vector<LrcEntry> entries;                     // file order
    std::vector<std::pair<QString, QString>> metadata; // file order, duplicates kept

    // The entries that have a time, sorted by time; equal times keep their file order.
    std::vector<LrcEntry> synchronized_entries() const;
};

// The sidecar of an audio file: its path with the last extension replaced by ".lrc".
QString lrc_path_for_audio(const QString &audio_path);
// The sidecar of a track; CUE tracks get "{sheet stem} - Track {NN}.lrc" beside their sheet.
QString lrc_path_for_track(const Track &track);

// A time typed by the user: one time tag, the brackets optional.
std::optional<qint64> parse_timestamp(const QString &text);
// mm:ss.cc (centiseconds, the last millisecond digit dropped), in brackets when asked.
QString format_timestamp(qint64 ms, bool brackets = true);

LrcDocument parse_lrc(const QString &text);
QString serialize_lrc(const LrcDocument &document);

// A missing file gives an empty document. Throws UserError for text that is neither UTF-8 nor
// CP932, FileSystemError for other read failures.
LrcDocument load_lrc(const QString &path);
// UTF-8 with byte-order mark and CR LF, written to "{path}.tmp" and renamed over the path.
QString save_lrc(const QString &path, const LrcDocument &document);

// Index of the last entry at or before the position in time-sorted entries; -1 when none.
int active_lyric_index(const std::vector<LrcEntry> &entries, qint64 position_ms);

} // namespace vellora
