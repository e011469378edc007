#pragma once

#include "core/cue_grammar.h"
#include "core/track.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vellora {

// The virtual tracks of a CUE sheet in sheet order, each cut from its disc image. Throws
// CueSheetError with the system's own message when the sheet cannot be expanded.
std::vector<Track> parse_cue_sheet(const QString &path);

// What adding files and folders to a playlist finds, in its final order, before any audio file is
// read: the virtual tracks of every sheet and every other audio file, without the disc images of
// the sheets, without entries whose identity is already known, in natural file-name order.
struct MusicEntry
{
    QString identity;             // the playlist identity
    std::unique_ptr<Track> track; // a sheet's virtual track, already built (kept apart: entries stay small)
    QString audio_path;           // otherwise the resolved path of the audio file still to be read

    // The entry's record: its virtual track, or the audio file read now (`failure` as from_path gives it).
    Track read(QString *failure = nullptr) &&;
};

struct MusicListing
{
    std::vector<MusicEntry> entries;
    QStringList sheet_errors; // "{sheet file name}: {message}"
    QStringList unreadable;   // "{name}: {reason}" of files and folders that cannot be read
    qsizetype audio_file_count = 0;
};

class TagCache;

// With a cache, a sheet whose file and disc images are unchanged gives the tracks it gave before.
MusicListing list_music_paths(const QStringList &paths, const QSet<QString> &known_identities = {},
                              TagCache *cache = nullptr);

// The virtual tracks of a sheet through the cache: the stored ones while the sheet and every image
// it names keep their stamps, else the sheet parsed again (and stored). Throws as parse_cue_sheet.
std::vector<Track> cached_cue_sheet(const QString &path, TagCache &cache);

// The listing with every audio file read.
struct MusicExpansion
{
    std::vector<Track> tracks;
    QStringList identities;   // each track's playlist identity, in the same order
    QStringList sheet_errors; // "{sheet file name}: {message}"
    QStringList unreadable;   // "{name}: {reason}" of files and folders that cannot be read, and of
                              // audio files that were added though their tags could not be read
    bool cancelled = false;
};

// The folders are walked and the audio files read on worker threads. `progress` is called on the
// calling thread about every 50 ms from the start: while the folders are walked with a count of 0
// and no path, then with how many audio files are read, of how many, and the path of the next one
// to finish. Returning false stops: the result is then every sheet's tracks and the audio files
// read before the stop, in their order. With a cache, unchanged files are taken from it.
using ReadProgress = std::function<bool(qsizetype done, qsizetype count, const QString &path)>;
MusicExpansion expand_music_paths(const QStringList &paths, const QSet<QString> &known_identities = {},
                                  const ReadProgress &progress = {}, TagCache *cache = nullptr);

} // namespace vellora
