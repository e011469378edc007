#include "cli/cli.h"

#include "core/file_ops.h"
#include "core/json_line.h"
#include "core/track_query.h"
#include "tags/cue_sheet.h"

#include <cstdio>

namespace vellora::cli {

int run_read(const QStringList &arguments)
{
    // --filter QUERY keeps the records the window's filter would show for QUERY.
    QStringList args = arguments;
    std::optional<TrackQuery> query;
    QStringList search_keys;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] != u"--filter")
            continue;
        if (i + 1 >= args.size())
            throw UsageError("--filter needs a query");
        QString error;
        query = TrackQuery::parse(args[i + 1], &error);
        if (!query)
            throw UsageError(error.toStdString());
        args.remove(i, 2);
        search_keys = default_search_keys();
        query->bind(search_keys);
        break;
    }
    if (args.isEmpty())
        throw UsageError("read needs at least one path");
    // The order is settled before any file is read, so each record is printed as soon as it is read
    // and memory stays flat however large the folder is.
    // A named path that is not there is an error of its own (the window keeps such an entry and
    // shows its path; here nothing would be read from it).
    QStringList present;
    QStringList missing;
    for (const QString &path : args) {
        if (path_exists(path))
            present << path;
        else
            missing << path + QStringLiteral(": ") +
                           QString::fromLocal8Bit(
                               std::make_error_code(std::errc::no_such_file_or_directory).message().c_str());
    }
    MusicListing listing = list_music_paths(present);
    std::string lines; // written in large blocks: a pipe takes them in far fewer calls
    const auto flush = [&] {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        lines.clear();
    };
    QStringList damaged; // printed with the record all the same: what its path tells
    for (MusicEntry &entry : listing.entries) {
        const QString identity = entry.identity;
        QString failure;
        const Track track = std::move(entry).read(&failure);
        if (!failure.isEmpty())
            damaged << track.filename + QStringLiteral(": ") + failure;
        if (query && !query->empty() && !query->matches(track, folded_search_text(track, search_keys)))
            continue;
        append_track_json(lines, track,
                          {{"identity", identity},
                           {"duration_text", track.duration_text()},
                           {"quality_text", track.quality_text()},
                           {"bitrate_frequency_text", track.bitrate_frequency_text()}});
        lines += '\n';
        if (lines.size() >= 64 * 1024)
            flush();
    }
    flush();
    for (const QString &error : std::as_const(listing.sheet_errors))
        print_error(error);
    for (const QString &error : std::as_const(listing.unreadable))
        print_error(error);
    for (const QString &error : std::as_const(damaged))
        print_error(error);
    for (const QString &error : std::as_const(missing))
        print_error(error);
    return listing.sheet_errors.isEmpty() && listing.unreadable.isEmpty() && damaged.isEmpty() &&
                   missing.isEmpty()
               ? 0
               : 1;
}

} // namespace vellora::cli
