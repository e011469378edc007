#include "cli/cli.h"

#include "core/text_util.h"
#include "tags/cue_sheet.h"

namespace vellora::cli {

namespace {

Json track_json(const Track &track, const QString &identity)
{
    Json object = track.to_dict();
    object["identity"] = identity.toStdString();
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
    const MusicExpansion expansion = expand_music_paths(args);
    for (std::size_t i = 0; i < expansion.tracks.size(); ++i)
        print_line(track_json(expansion.tracks[i], expansion.identities[qsizetype(i)])
                       .dump(-1, ' ', false, Json::error_handler_t::replace));
    for (const QString &error : expansion.sheet_errors)
        print_error(error);
    return expansion.sheet_errors.isEmpty() ? 0 : 1;
}

} // namespace vellora::cli
