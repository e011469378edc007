#include "cli/cli.h"

#include "core/natural_key.h"
#include "core/text_util.h"
#include "tags/tag_reader.h"

#include <QSet>

#include <algorithm>

namespace vellora::cli {

namespace {

Json track_json(const Track &track)
{
    Json object = track.to_dict();
    object["identity"] = track.playlist_identity().toStdString();
    object["duration_text"] = track.duration_text().toStdString();
    object["quality_text"] = track.quality_text().toStdString();
    object["bitrate_frequency_text"] = track.bitrate_frequency_text().toStdString();
    return object;
}

} // namespace

int run_read(const QStringList &args)
{
    if (args.isEmpty())
        throw UsageError("read needs at least one path");

    std::vector<Track> tracks;
    QSet<QString> identities;
    for (const QString &path : discover_audio_files(args)) {
        Track track = from_path(path);
        if (identities.contains(track.playlist_identity()))
            continue;
        identities.insert(track.playlist_identity());
        tracks.push_back(std::move(track));
    }
    std::stable_sort(tracks.begin(), tracks.end(), [](const Track &a, const Track &b) {
        return _natural_filename_key(a.filename, a.path) < _natural_filename_key(b.filename, b.path);
    });
    for (const Track &track : tracks)
        print_line(to_qstring(track_json(track).dump(-1, ' ', false, Json::error_handler_t::replace)));
    return 0;
}

} // namespace vellora::cli
