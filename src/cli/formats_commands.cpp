/*
 * Three format commands that print JSON lines or paths. The cue command lists each track of a
 * sheet as a playlist entry. The lrc command prints a lyrics file's metadata, its entries and the
 * line active at a given time, and can save the document again. The m3u command either lists a
 * playlist's paths or writes a playlist built from files, folders and sheets.
 */
#include "cli/cli.h"

#include "core/lrc.h"
#include "core/m3u.h"
#include "core/text_util.h"
#include "tags/cue_sheet.h"

#include <QSaveFile>

namespace vellora::cli {

int run_cue(const QStringList &args)
{
    if (args.size() != 1)
        throw UsageError("cue SHEET");
    for (const Track &track : parse_cue_sheet(args[0]))
        print_line(
            to_qstring(track.to_playlist_entry().dump(-1, ' ', false, Json::error_handler_t::replace)));
    return 0;
}

int run_lrc(const QStringList &args)
{
    if (args.isEmpty())
        throw UsageError("lrc FILE [--at MS] [--write OUT]");
    qint64 at = 0;
    QString out;
    // Options come in pairs after the file, so i steps by two, and a trailing option with no value
    // is a usage error; for example "a.lrc --at 1500" sets at to 1500.
    for (qsizetype i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            throw UsageError(args[i].toStdString() + " needs a value");
        if (args[i] == u"--at") {
            bool ok = false;
            at = args[i + 1].toLongLong(&ok);
            if (!ok)
                throw UsageError("--at takes milliseconds");
        } else if (args[i] == u"--write") {
            out = args[i + 1];
        } else {
            throw UsageError("unknown option: " + args[i].toStdString());
        }
    }
    const LrcDocument document = load_lrc(args[0]);
    Json metadata = Json::array();
    for (const auto &[key, value] : document.metadata)
        metadata.push_back(Json::array({key.toStdString(), value.toStdString()}));
    Json entries = Json::array();
    for (const LrcEntry &entry : document.entries)
        entries.push_back(Json{{"time_ms", entry.timestamp_ms ? Json(*entry.timestamp_ms) : Json(nullptr)},
                               {"text", entry.text.toStdString()}});
    const Json result{{"metadata", metadata},
                      {"entries", entries},
                      {"active", active_lyric_index(document.synchronized_entries(), at)}};
    print_line(to_qstring(result.dump(-1, ' ', false, Json::error_handler_t::replace)));
    if (!out.isEmpty())
        save_lrc(out, document);
    return 0;
}

int run_m3u(const QStringList &args)
{
    const QString action = args.value(0);
    if (action == u"import" && args.size() == 2) {
        for (const QString &path : read_m3u_paths(args[1]))
            print_line(path);
        return 0;
    }
    if (action == u"export" && args.size() >= 3) {
        const MusicExpansion expansion = expand_music_paths(args.mid(2));
        std::vector<const Track *> tracks;
        for (const Track &track : expansion.tracks)
            tracks.push_back(&track);
        QSaveFile file(args[1]);
        QStringList unlisted;
        // Tracks that cannot be listed are gathered in unlisted and reported only after the
        // playlist has been written.
        const QByteArray bytes = encode_m3u(m3u_content(tracks, &unlisted), args[1]);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            print_error(file.errorString());
            return 1;
        }
        for (const QString &error : expansion.sheet_errors + expansion.unreadable)
            print_error(error);
        for (const QString &path : std::as_const(unlisted))
            print_error(m3u_unlisted_line(path));
        // The playlist is still written when some paths were unreadable, bad sheets or unlisted;
        // those cases only turn the status to 1.
        return expansion.sheet_errors.isEmpty() && expansion.unreadable.isEmpty() && unlisted.isEmpty() ? 0
                                                                                                        : 1;
    }
    throw UsageError("m3u import FILE | m3u export OUT PATH...");
}

} // namespace vellora::cli
