#include "tags/playlist_entries.h"

#include "tags/tag_cache.h"
#include "tags/tag_reader.h"

#include <mutex>

namespace vellora {

QString stored_entry_path(const Json &entry)
{
    if (entry.is_string())
        return to_qstring(entry.get_ref<const std::string &>());
    if (entry.is_object()) {
        const auto path = entry.find("path");
        if (path != entry.end() && path->is_string())
            return to_qstring(path->get_ref<const std::string &>());
    }
    return {};
}

namespace {

enum class Kind : quint8 { None, Read, Cached, Cue, Missing };

} // namespace

PlaylistRecords read_playlist_entries(const std::vector<Json> &entries, TagCache *cache,
                                      const BatchProgress &progress)
{
    std::vector<TrackPtr> read(entries.size());
    std::vector<Kind> kinds(entries.size(), Kind::None);
    std::vector<std::optional<FileStamp>> stamps(entries.size());
    std::vector<QString> paths(entries.size()); // made on the workers: the calling thread only gathers
    std::vector<std::shared_ptr<const Track>> fresh(cache ? entries.size() : 0);
    const qsizetype done = run_in_parallel(
        qsizetype(entries.size()),
        [&](qsizetype i) {
            const Json &entry = entries[std::size_t(i)];
            const QString path = stored_entry_path(entry);
            if (path.isEmpty())
                return;
            paths[std::size_t(i)] = path;
            try {
                if (entry.is_object()) {
                    read[std::size_t(i)] = std::make_shared<Track>(Track::from_dict(entry));
                    kinds[std::size_t(i)] = Kind::Cue;
                    return;
                }
            } catch (const std::exception &) {
                return; // an object without "path" or "filename" cannot become a record
            }
            std::optional<TagCache::Entry> cached = cache ? cache->find_unchecked(path) : std::nullopt;
            if (cached && cached->sources.size() == 1 && cached->records.size() == 1) {
                stamps[std::size_t(i)] = cached->sources[0].stamp;
                read[std::size_t(i)] = std::make_shared<Track>(std::move(cached->records[0]));
                kinds[std::size_t(i)] = Kind::Cached;
                return;
            }
            const std::optional<FileStamp> stamp = file_stamp(path);
            if (!stamp) {
                // Kept under the very text stored, so that the entry stays as it was.
                read[std::size_t(i)] = std::make_shared<Track>(from_resolved_path(path));
                kinds[std::size_t(i)] = Kind::Missing;
                return;
            }
            QString failure;
            Track record = from_path(path, &failure);
            // A file that could not be read is not cached: it is tried again next time.
            if (cache && failure.isEmpty()) {
                stamps[std::size_t(i)] = stamp;
                fresh[std::size_t(i)] = std::make_shared<const Track>(record);
            }
            read[std::size_t(i)] = std::make_shared<Track>(std::move(record));
            kinds[std::size_t(i)] = Kind::Read;
        },
        progress, std::chrono::milliseconds(16)); // a turn of the event loop at least every frame or so
    // Sorting the records out touches every one of them again: on a worker too, so that the calling
    // thread keeps turning its event loop (the progress stays where the reading left it).
    PlaylistRecords result;
    const auto gather = [&](qsizetype) {
        result.tracks.reserve(std::size_t(done));
        for (qsizetype i = 0; i < done; ++i) {
            TrackPtr &track = read[std::size_t(i)];
            if (!track)
                continue;
            switch (kinds[std::size_t(i)]) {
            case Kind::Cached:
                result.checks.push_back(
                    {track, std::move(paths[std::size_t(i)]), stamps[std::size_t(i)], false, false});
                break;
            case Kind::Cue:
                result.checks.push_back({track, track->path, std::nullopt, false, true});
                break;
            case Kind::Missing:
                result.missing.push_back(track);
                break;
            case Kind::Read:
                if (stamps[std::size_t(i)])
                    result.read.push_back({std::move(paths[std::size_t(i)]), *stamps[std::size_t(i)],
                                           std::move(fresh[std::size_t(i)])});
                break;
            default:
                break;
            }
            result.tracks.push_back(std::move(track));
        }
    };
    BatchProgress still;
    if (progress)
        still = [&](qsizetype, qsizetype) {
            progress(done, qsizetype(entries.size()));
            return true; // the reading is over: a cancel now changes nothing
        };
    run_in_parallel(1, gather, still, std::chrono::milliseconds(16), 1);
    result.handled = done;
    return result;
}

void store_read_files(const std::vector<ReadFile> &files, TagCache &cache, const std::atomic<bool> &stop)
{
    for (const ReadFile &file : files) {
        if (stop.load(std::memory_order_relaxed))
            return;
        cache.store(file.path, file.stamp, *file.record);
    }
}

void check_records(const std::vector<RecordCheck> &checks, TagCache *cache, bool reread,
                   const std::function<void(std::vector<CheckResult>)> &deliver,
                   const std::atomic<bool> &stop)
{
    std::mutex mutex;
    std::vector<CheckResult> pending;
    const auto hand_over = [&] {
        std::vector<CheckResult> batch;
        {
            std::lock_guard lock(mutex);
            batch.swap(pending);
        }
        if (!batch.empty())
            deliver(std::move(batch));
    };
    run_in_parallel(
        qsizetype(checks.size()),
        [&](qsizetype i) {
            if (stop.load(std::memory_order_relaxed))
                return; // the rest is skipped at once: a stop waits for this thread
            const RecordCheck &check = checks[std::size_t(i)];
            const std::optional<FileStamp> now = file_stamp(check.path);
            CheckResult result{check.track, false, std::nullopt};
            if (!now) {
                if (check.missing)
                    return; // still gone
                result.missing = true;
            } else if (check.cue) {
                if (!check.missing)
                    return; // the image is there; the track's values live in the playlist
            } else if (reread || check.missing || !check.stamp || !(*now == *check.stamp)) {
                Track fresh = from_path(check.path);
                if (cache)
                    cache->store(check.path, *now, fresh);
                result.fresh = std::move(fresh);
            } else {
                return; // unchanged
            }
            std::lock_guard lock(mutex);
            pending.push_back(std::move(result));
        },
        [&](qsizetype, qsizetype) {
            hand_over();
            return !stop.load();
        },
        std::chrono::milliseconds(50), 0, WorkerPriority::Background);
    hand_over();
}

} // namespace vellora
