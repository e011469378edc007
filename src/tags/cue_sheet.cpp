/*
 * Turns CUE sheets into one Track per playable track, each a copy of its image file's record
 * narrowed to the track's time span, and gathers sheets and plain audio files from given paths
 * into one list. list_music_paths walks the paths and builds the sheets' tracks, from TagCache
 * when one is given. It drops audio files a sheet already covers and any identity already known,
 * then orders the rest by natural file-name key. expand_music_paths then reads the remaining audio
 * files in parallel, with progress and stopping, and joins everything in the listing's order.
 */
#include "tags/cue_sheet.h"

#include "tags/tag_cache.h"

#include "core/file_names.h"
#include "core/natural_key.h"
#include "core/parallel.h"
#include "tags/tag_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// The name as written is tried first relative to the sheet's folder, with backslashes turned into
// slashes. Failing that, only its last component is matched case-insensitively against that
// folder's files, and the first match in the unsorted listing is taken.
QString find_audio_file(const QString &written, const QDir &sheet_dir)
{
    const QString direct = resolved_path(sheet_dir.filePath(QString(written).replace(u'\\', u'/')));
    if (QFileInfo(direct).isFile())
        return direct;
    const QString wanted = case_fold(last_path_component(written));
    const QStringList names = sheet_dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        if (case_fold(name) == wanted)
            return resolved_path(sheet_dir.filePath(name));
    }
    throw CueSheetError(u"Referenced audio file was not found: "_s + written);
}

QString tag_or(const OrderedMap<QString> &tags, QStringView name, const QString &fallback)
{
    const QString *value = tags.find(name);
    return value ? *value : fallback;
}

} // namespace

std::vector<Track> parse_cue_sheet(const QString &path)
{
    const QString sheet_path = resolved_path(path);
    if (!QFileInfo(sheet_path).isFile())
        throw CueSheetError(u"CUE sheet was not found: "_s + QFileInfo(path).absoluteFilePath());
    QFile file(sheet_path);
    if (!file.open(QIODevice::ReadOnly))
        throw CueSheetError(u"Could not read the CUE sheet: "_s + file.errorString());
    const CueSheetText sheet = parse_cue_text(decode_cue_text(file.readAll()));

    // Only AUDIO tracks with an INDEX 01 become tracks; the pointers into sheet.tracks stay valid
    // because the const sheet is not changed afterwards.
    std::vector<const CueTrackRecord *> playable;
    for (const CueTrackRecord &record : sheet.tracks) {
        if (record.type == u"AUDIO" && record.indexes.contains(1))
            playable.push_back(&record);
    }
    if (playable.empty())
        throw CueSheetError(u"The CUE sheet contains no AUDIO tracks with INDEX 01."_s);

    const QDir sheet_dir = QFileInfo(sheet_path).dir();
    QHash<QString, QString> audio_files; // name as written → resolved audio path
    QHash<QString, Track> base_records;  // resolved audio path → the image's record
    // Each distinct file name is resolved once, and each distinct image is read once, even when
    // two spellings lead to the same image.
    for (const CueTrackRecord *record : playable) {
        if (audio_files.contains(record->file_name))
            continue;
        const QString audio = find_audio_file(record->file_name, sheet_dir);
        if (!has_supported_extension(audio))
            throw CueSheetError(u"The referenced audio format is not supported: "_s +
                                QFileInfo(audio).fileName());
        audio_files.insert(record->file_name, audio);
        if (!base_records.contains(audio))
            base_records.insert(audio, from_path(audio));
    }

    // The total counts playable tracks across all of the sheet's images, padded to two digits: 9
    // gives "09", and 120 stays "120".
    const QString track_total = QString::number(playable.size()).rightJustified(2, u'0');
    std::vector<Track> tracks;
    for (std::size_t i = 0; i < playable.size(); ++i) {
        const CueTrackRecord &record = *playable[i];
        const QString audio = audio_files.value(record.file_name);
        const Track &base = base_records[audio];
        const qint64 start = record.indexes.value(1);
        qint64 end = base.duration_ms;
        // A track ends where the next playable track starts if that one uses the same image, and
        // otherwise at the image's length. Tracks at 0 and 183000 ms in a 400000 ms image span
        // 0–183000 and 183000–400000.
        if (i + 1 < playable.size() && audio_files.value(playable[i + 1]->file_name) == audio)
            end = playable[i + 1]->indexes.value(1);
        // An end of 0 means the image's length is unknown and is not checked; the track then gets
        // duration 0 and cue_end_ms 0.
        if (end != 0 && end < start)
            throw CueSheetError(u"TRACK %1 starts after the end of its audio file."_s.arg(record.number));

        // Disc-level fields are set first, so a track's field of the same folded name replaces
        // them; the cue_ and index_ entries are set last.
        CueTags cue_tags;
        for (const auto &[name, value] : sheet.disc_tags)
            cue_tags.set(case_fold(name), value);
        for (const auto &[name, value] : record.tags)
            cue_tags.set(case_fold(name), value);
        cue_tags.set(u"cue_file"_s, record.file_name);
        cue_tags.set(u"cue_file_type"_s, record.file_type);
        cue_tags.set(u"cue_track"_s, record.number);
        cue_tags.set(u"index_01_ms"_s, QString::number(start));
        if (record.indexes.contains(0))
            cue_tags.set(u"index_00_ms"_s, QString::number(record.indexes.value(0)));

        Track track = base; // copies the custom-tag map too
        track.filename = QFileInfo(audio).fileName();
        // Each field falls back from the track's CUE field to the disc's and then to the image's
        // own tag; the album takes only the disc's TITLE.
        track.title = tag_or(record.tags, u"TITLE", u"Track "_s + record.number);
        track.artist = tag_or(record.tags, u"PERFORMER", tag_or(sheet.disc_tags, u"PERFORMER", base.artist));
        track.album = tag_or(sheet.disc_tags, u"TITLE", base.album);
        track.genre = tag_or(record.tags, u"REM_GENRE", tag_or(sheet.disc_tags, u"REM_GENRE", base.genre));
        QString number;
        // Each digit of any script becomes its ASCII digit. Leading zeros are then cut while more
        // than two characters remain, and the result is padded to two: "003" gives "03", "7" gives
        // "07", and full-width "１２" gives "12".
        for (const char32_t code_point : record.number.toUcs4())
            number += QChar(u'0' + QChar::digitValue(code_point));
        while (number.size() > 2 && number.front() == u'0')
            number.remove(0, 1);
        track.track_number = number.rightJustified(2, u'0');
        track.track_total = track_total;
        track.duration_ms = end != 0 ? end - start : 0;
        track.cue_path = sheet_path;
        track.cue_start_ms = start;
        track.cue_end_ms = end;
        track.cue_tags = std::move(cue_tags);
        tracks.push_back(std::move(track));
    }
    return tracks;
}

// Rvalue-qualified because it moves the built track out; an entry without one reads its file
// instead. The failure text is cleared first, so any text left afterwards comes from this read.
Track MusicEntry::read(QString *failure) &&
{
    if (failure)
        failure->clear();
    return track ? std::move(*track) : from_resolved_path(audio_path, failure);
}

std::vector<Track> cached_cue_sheet(const QString &path, TagCache &cache)
{
    if (std::optional<std::vector<Track>> tracks = cache.find_current(path))
        return std::move(*tracks);
    // The sheet's stamp is taken before parsing. When it cannot be taken, or any image's stamp
    // cannot, the tracks are returned without being cached.
    const std::optional<FileStamp> sheet_stamp = file_stamp(path);
    std::vector<Track> tracks = parse_cue_sheet(path);
    if (!sheet_stamp)
        return tracks;
    TagCache::Entry entry;
    // The entry stores the stamps of the sheet and of each distinct image alongside the tracks.
    entry.sources.push_back({path, *sheet_stamp});
    QSet<QString> images;
    for (const Track &track : tracks) {
        if (images.contains(track.path))
            continue;
        images.insert(track.path);
        const std::optional<FileStamp> image_stamp = file_stamp(track.path);
        if (!image_stamp)
            return tracks;
        entry.sources.push_back({track.path, *image_stamp});
    }
    entry.records = tracks;
    cache.store(path, entry);
    return tracks;
}

MusicListing list_music_paths(const QStringList &paths, const QSet<QString> &known_identities,
                              TagCache *cache)
{
    // One walk finds both the audio files and the sheets.
    QStringList audio_files;
    QStringList audio_identities; // discovery resolved each path, so its identity is its folded form
    QStringList sheets;
    MusicListing listing;
    QStringList folded;
    // One filter keeps supported audio files and ".cue" files; `folded` receives each found path's
    // folded form at the same index.
    const QStringList found = discover_files(
        paths,
        [](const QString &candidate) {
            return has_supported_extension(candidate) ||
                   file_extension(QFileInfo(candidate).fileName()).toLower() == u".cue";
        },
        &listing.unreadable, &folded);
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (has_supported_extension(found[i])) {
            audio_files << found[i];
            audio_identities << folded[i];
        } else {
            sheets << found[i];
        }
    }

    std::vector<MusicEntry> candidates; // the sheets' tracks first, then the audio files
    QSet<QString> images;
    // A sheet that throws adds no tracks, since it throws before returning any. Its error is kept
    // with the sheet's file name, and the other sheets go on.
    for (const QString &sheet : std::as_const(sheets)) {
        try {
            for (Track &track : cache ? cached_cue_sheet(sheet, *cache) : parse_cue_sheet(sheet)) {
                // Images are stored folded so they compare with the audio files' folded
                // identities, which keeps an image that a sheet covers from being listed again as
                // a plain file.
                images.insert(case_fold(track.path));
                QString identity = track.playlist_identity();
                candidates.push_back({std::move(identity), std::make_unique<Track>(std::move(track)), {}});
            }
        } catch (const CueSheetError &error) {
            listing.sheet_errors << QFileInfo(sheet).fileName() + u": "_s + error.message();
        }
    }
    candidates.reserve(candidates.size() + std::size_t(audio_files.size()));
    for (qsizetype i = 0; i < audio_files.size(); ++i) {
        if (!images.contains(audio_identities[i]))
            candidates.push_back({audio_identities[i], nullptr, audio_files[i]});
    }

    // The order depends only on file names and paths, so it is settled before anything is read.
    QSet<QString> identities = known_identities;
    std::vector<std::pair<NaturalKey, std::size_t>> keys;
    keys.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const MusicEntry &candidate = candidates[i];
        // An identity already known, or taken by an earlier candidate, is skipped; sheets' tracks
        // come first, so they win over a plain file of the same identity.
        if (identities.contains(candidate.identity))
            continue;
        identities.insert(candidate.identity);
        keys.emplace_back(candidate.track
                              ? natural_filename_key(candidate.track->filename, candidate.track->path)
                              : natural_filename_key(file_name_of_resolved(candidate.audio_path), {}),
                          i);
    }
    // stable_sort keeps candidates with equal keys in the order built above.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    listing.entries.reserve(keys.size());
    for (const auto &[key, index] : keys) {
        listing.audio_file_count += candidates[index].track ? 0 : 1;
        listing.entries.push_back(std::move(candidates[index]));
    }
    return listing;
}

MusicExpansion expand_music_paths(const QStringList &paths, const QSet<QString> &known_identities,
                                  const ReadProgress &progress, TagCache *cache)
{
    // The walk of a large folder takes a while too: with someone watching, it runs on a worker
    // thread while they are told that the count is not known yet.
    MusicListing listing;
    bool stopped = false;
    if (progress) {
        // A single task runs the walk. The callback, every 50 ms, reports 0 of 0 with no path to
        // signal that the count is not known yet, and only records a stop.
        run_in_parallel(
            1, [&](qsizetype) { listing = list_music_paths(paths, known_identities, cache); },
            [&](qsizetype, qsizetype) {
                // A walk once started cannot be cut short; a stop asked for meanwhile skips the reading.
                stopped = stopped || !progress(0, 0, QString());
                return true;
            },
            std::chrono::milliseconds(50), 1);
    } else {
        listing = list_music_paths(paths, known_identities, cache);
    }
    std::vector<const MusicEntry *> audio; // the entries still to read, in the listing's order
    audio.reserve(std::size_t(listing.audio_file_count));
    for (const MusicEntry &entry : listing.entries) {
        if (!entry.track)
            audio.push_back(&entry);
    }
    const qsizetype count = qsizetype(audio.size());
    BatchProgress report;
    if (progress) {
        report = [&](qsizetype done, qsizetype total) {
            // The path reported is that of the file at index `done`, clamped to the last one once
            // all are done.
            return progress(done, total, audio[std::size_t(std::min(done, total - 1))]->audio_path);
        };
    }
    std::vector<Track> read(audio.size());
    std::vector<QString> failures(audio.size());
    const qsizetype done =
        stopped
            ? 0
            : run_in_parallel(
                  count,
                  [&](qsizetype i) {
                      const QString &path = audio[std::size_t(i)]->audio_path;
                      QString *failure = &failures[std::size_t(i)];
                      // The cache is asked first, and a miss reads the file. Each task writes only
                      // its own index in `read` and `failures`.
                      std::optional<Track> cached = cache ? cache->read(path, failure) : std::nullopt;
                      read[std::size_t(i)] = cached ? std::move(*cached) : from_resolved_path(path, failure);
                  },
                  report);

    // Once stopped, the sheets' tracks, already built, are still all taken.
    MusicExpansion result;
    // Fewer done than counted means the reading was stopped partway; only the first `done` results
    // are used below.
    result.cancelled = stopped || done < count;
    result.sheet_errors = std::move(listing.sheet_errors);
    result.unreadable = std::move(listing.unreadable);
    // A file that could not be read is still added (with what its path tells), and said so.
    for (qsizetype i = 0; i < done; ++i) {
        if (!failures[std::size_t(i)].isEmpty())
            result.unreadable << file_name_of_resolved(audio[std::size_t(i)]->audio_path) + u": "_s +
                                     failures[std::size_t(i)];
    }
    result.tracks.reserve(listing.entries.size());
    qsizetype next = 0;
    // Sheets' tracks are always taken, but plain files only as far as they were read. An identity
    // is added only together with its track, so both lists stay in step.
    for (MusicEntry &entry : listing.entries) {
        if (entry.track) {
            result.tracks.push_back(std::move(*entry.track));
        } else if (next < done) {
            result.tracks.push_back(std::move(read[std::size_t(next++)]));
        } else {
            continue;
        }
        result.identities << std::move(entry.identity);
    }
    return result;
}

} // namespace vellora
