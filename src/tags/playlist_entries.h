#pragma once

#include "core/parallel.h"
#include "core/text_util.h"
#include "core/track.h"
#include "tags/platform_files.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

class TagCache;

// The file a stored playlist entry names: the text itself, or a CUE object's "path" (empty when
// it has none).
QString stored_entry_path(const Json &entry);

// A record shown before its file was looked at, and what to look at.
struct RecordCheck
{
    TrackPtr track;
    QString path;                   // the file behind it (a CUE track's disc image)
    std::optional<FileStamp> stamp; // the stamp its values belong to; none: only whether it is there
    bool missing = false;           // shown as missing now
    bool cue = false; // a CUE track: its values live in the playlist, only its image is looked for
};

// A record read from its file at a load, with the stamp the file had before the read. The tag cache
// takes it once the table shows the playlist; it is a copy of the table's record, which the user may
// edit meanwhile.
struct ReadFile
{
    QString path;
    FileStamp stamp;
    std::shared_ptr<const Track> record;
};

struct PlaylistRecords
{
    std::vector<TrackPtr> tracks;    // in entry order; entries that are no record are left out
    std::vector<TrackPtr> missing;   // among them: records whose file was not found
    std::vector<RecordCheck> checks; // among them: records taken without a look at their file
    std::vector<ReadFile> read;      // among them: records read from their file, for the tag cache
    qsizetype handled = 0;           // entries dealt with (fewer than all after a stop)
};

// The records of stored playlist entries, on worker threads. A path text is taken from the cache
// when it holds the file (without a look at the file: `checks` lists them for check_records), else
// read from its file (from_path) and listed in `read` for store_read_files. The cache is only looked
// up here, so that a first start costs no more than reading the files. A CUE object is rebuilt from
// its stored fields. An entry whose file is not there becomes a record all the same, so that the
// playlist keeps it: the values its path gives, listed in `missing`. When `progress` stops the batch,
// only the records of the entries before the stop are returned.
PlaylistRecords read_playlist_entries(const std::vector<Json> &entries, TagCache *cache,
                                      const BatchProgress &progress = {});

// Stores what a load read from the files in the cache, until `stop` is set.
void store_read_files(const std::vector<ReadFile> &files, TagCache &cache, const std::atomic<bool> &stop);

// What a look at one file found: it is missing, it came back or changed (with its fresh record).
struct CheckResult
{
    TrackPtr track;
    bool missing = false;
    std::optional<Track> fresh;
};

// Looks at every file once (one stat each, on worker threads below normal priority, so that the GUI
// thread gets a processor at once); reads again the files whose stamp differs from the record's (all
// of them when `reread` is set) and stores what it read in the cache.
// Calls `deliver` with the results gathered so far about every 50 ms and once at the end, on the
// calling thread. Stops early once `stop` is set.
void check_records(const std::vector<RecordCheck> &checks, TagCache *cache, bool reread,
                   const std::function<void(std::vector<CheckResult>)> &deliver,
                   const std::atomic<bool> &stop);

} // namespace vellora
