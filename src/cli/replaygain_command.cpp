/*
 * Measures the loudness of each track found under the given paths and prints one JSON line per
 * result. The line holds loudness, gains, peaks and range, with gains and LU rounded to 0.01 and
 * peaks to six decimals. With --write it stores ReplayGain tags in the audio files, skipping CUE
 * tracks. With --album it keeps each item's album key, so tracks can be grouped for album gain and
 * peak.
 */
#include "cli/cli.h"

#include "audio/loudness.h"
#include "core/errors.h"
#include "core/tag_schema.h"
#include "tags/cue_sheet.h"
#include "tags/replaygain_tags.h"

#include <QDir>

#include <cmath>

namespace vellora::cli {

namespace {

Json number_or_null(bool present, double value)
{
    // Rounds to two decimals; for example, -6.456 becomes -6.46.
    return present ? Json(std::round(value * 100.0) / 100.0) : Json(nullptr);
}

Json peak_or_null(bool present, double value)
{
    // Rounds to six decimals; for example, 0.98765432 becomes 0.987654.
    return present ? Json(std::round(value * 1e6) / 1e6) : Json(nullptr);
}

} // namespace

int run_replaygain(const QStringList &args)
{
    bool write = false;
    bool album = false;
    QStringList paths;
    for (const QString &arg : args) {
        if (arg == u"--write")
            write = true;
        else if (arg == u"--album")
            album = true;
        else if (arg.startsWith(u"--"))
            throw UsageError("unknown option: " + arg.toStdString());
        else
            paths.append(arg);
    }
    if (paths.isEmpty())
        throw UsageError("replaygain needs at least one path");

    MusicListing listing = list_music_paths(paths);
    std::vector<LoudnessItem> items;
    std::vector<bool> cue_tracks;
    for (MusicEntry &entry : listing.entries) {
        const Track track = std::move(entry).read();
        LoudnessItem item = loudness_item(track);
        // Without --album the key is cleared, so no track is grouped into an album.
        if (!album)
            item.album_key.clear();
        items.push_back(std::move(item));
        // cue_tracks is filled in the same order as items and is read back by each result's index
        // i.
        cue_tracks.push_back(track.is_cue_track());
    }
    const std::vector<LoudnessResult> results = scan_loudness(items);

    int status = listing.sheet_errors.isEmpty() && listing.unreadable.isEmpty() ? 0 : 1;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const LoudnessResult &result = results[i];
        const QString name = QDir::toNativeSeparators(result.item.path);
        // A failed measurement is still printed, with null in every measured field, and sets
        // status 1.
        if (!result.measured()) {
            print_error(name + u": " + result.message);
            status = 1;
        }
        const bool measured = result.measured();
        Json line;
        line["path"] = result.item.path.toStdString();
        line["loudness_lufs"] = number_or_null(measured, result.loudness_lufs);
        line["track_gain_db"] = number_or_null(measured, result.track_gain_db);
        line["track_peak"] = peak_or_null(measured, result.true_peak);
        // Album values are printed whenever they exist, independently of the track's own
        // measurement.
        line["album_gain_db"] =
            number_or_null(result.album_gain_db.has_value(), result.album_gain_db.value_or(0));
        line["album_peak"] = peak_or_null(result.album_peak.has_value(), result.album_peak.value_or(0));
        line["range_lu"] = number_or_null(measured, result.range_lu);
        print_line(line.dump(-1, ' ', false, Json::error_handler_t::replace));

        if (!write || !measured)
            continue;
        // A CUE track is reported on standard error, but this does not change the status.
        if (cue_tracks[i]) {
            print_error(name +
                        u": the values of a CUE track are kept in its playlist entry, not in the image");
            continue;
        }
        ReplayGainTags tags;
        tags.track_gain = replaygain_gain_text(result.track_gain_db);
        tags.track_peak = replaygain_peak_text(result.true_peak);
        // Album tags are added only when an album gain was computed.
        if (result.album_gain_db) {
            tags.album_gain = replaygain_gain_text(*result.album_gain_db);
            tags.album_peak = replaygain_peak_text(*result.album_peak);
        }
        try {
            write_replaygain_tags(result.item.path, tags);
        } catch (const std::exception &error) {
            print_error(name + u": " + error_message(error));
            status = 1;
        }
    }
    for (const QString &error : std::as_const(listing.sheet_errors))
        print_error(error);
    for (const QString &error : std::as_const(listing.unreadable))
        print_error(error);
    return status;
}

} // namespace vellora::cli
