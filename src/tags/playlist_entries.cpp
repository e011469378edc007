#include "tags/playlist_entries.h"

#include "tags/tag_reader.h"

#include <QFileInfo>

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

std::vector<TrackPtr> read_playlist_entries(const std::vector<Json> &entries, const BatchProgress &progress,
                                            qsizetype *handled)
{
    std::vector<TrackPtr> read(entries.size());
    const qsizetype done = run_in_parallel(
        qsizetype(entries.size()),
        [&](qsizetype i) {
            const Json &entry = entries[std::size_t(i)];
            const QString path = stored_entry_path(entry);
            if (path.isEmpty() || !QFileInfo(path).isFile())
                return;
            try {
                read[std::size_t(i)] =
                    std::make_shared<Track>(entry.is_object() ? Track::from_dict(entry) : from_path(path));
            } catch (const std::exception &) {
                // An object without "path" or "filename" cannot become a record; it is left out.
            }
        },
        progress);
    std::vector<TrackPtr> tracks;
    tracks.reserve(std::size_t(done));
    for (qsizetype i = 0; i < done; ++i) {
        if (read[std::size_t(i)])
            tracks.push_back(std::move(read[std::size_t(i)]));
    }
    if (handled)
        *handled = done;
    return tracks;
}

} // namespace vellora
