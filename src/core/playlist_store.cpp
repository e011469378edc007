#include "core/playlist_store.h"

#include "core/errors.h"
#include "core/file_ops.h"
#include "json/bounded_json.h"

#include <QDateTime>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

OrderedMap<Json> queue_only()
{
    OrderedMap<Json> playlists;
    playlists.set(PLAYBACK_QUEUE, Json::array());
    return playlists;
}

bool is_kept_entry(const Json &entry)
{
    if (entry.is_string())
        return true;
    if (!entry.is_object())
        return false;
    const auto kind = entry.find("kind");
    const auto path = entry.find("path");
    return kind != entry.end() && *kind == "cue_track" && path != entry.end() && path->is_string();
}

} // namespace

PlaylistStore::PlaylistStore(const QString &directory)
    : playlists(queue_only()),
      directory_(directory.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                     : directory),
      path_(QDir(directory_).filePath(u"playlists.json"_s))
{
    load();
}

QStringList PlaylistStore::legacy_paths() const
{
    const QDir root(QDir::cleanPath(directory_ + u"/../.."_s));
    return {root.filePath(u"marrowfen/Vellora/playlists.json"_s),
            root.filePath(u"Lirabel/Lirabel Player/playlists.json"_s)};
}

StoredPlaylists parse_stored_playlists(const QByteArray &bytes)
{
    StoredPlaylists result;
    // A file cut short or damaged inside still gives the playlists before the damage, each with
    // the entries read to their end (the document, its "playlists" object and each playlist's
    // array are the three outer levels).
    bool complete = false;
    Json document = parse_json_prefix<Json>(bytes.toStdString(), 3, complete);
    result.damaged = !complete;
    if (!document.is_object()) {
        result.damaged = true;
        return result;
    }
    // The entries are moved out of the document, never copied: a large playlist holds 100,000.
    const auto lists = document.find("playlists");
    if (lists != document.end() && !lists->is_object()) {
        result.damaged = true;
        return result;
    }
    if (lists != document.end()) {
        for (auto list = lists->begin(); list != lists->end(); ++list) {
            Json &entries = list.value();
            if (!entries.is_array())
                continue;
            Json kept = Json::array();
            kept.get_ref<Json::array_t &>().reserve(entries.size());
            for (Json &entry : entries) {
                if (is_kept_entry(entry))
                    kept.push_back(std::move(entry));
            }
            result.playlists.set(to_qstring(list.key()), std::move(kept));
        }
    }
    result.loaded = true;
    return result;
}

void PlaylistStore::load()
{
    QString source = path_;
    bool legacy = false;
    if (!QFileInfo(path_).isFile()) {
        for (const QString &candidate : legacy_paths()) {
            if (QFileInfo(candidate).isFile()) {
                source = candidate;
                legacy = true;
                break;
            }
        }
    }

    damage_.reset();
    StoredPlaylists stored;
    QFile file(source);
    if (file.open(QIODevice::ReadOnly))
        stored = parse_stored_playlists(file.readAll());
    else
        stored.damaged = QFileInfo::exists(source); // there, but unreadable

    const int recovered = int(stored.playlists.size());
    if (stored.loaded)
        playlists = stored.playlists.empty() ? queue_only() : std::move(stored.playlists);
    else
        playlists = queue_only();
    if (stored.damaged && QFileInfo::exists(source)) {
        damage_ = PlaylistStoreDamage{source, {}, {}, recovered};
        if (legacy)
            damage_->kept_path = source; // a legacy file is never changed: it stays where it is
        else
            keep_damaged_file(source);
    }
    if (!playlists.contains(PLAYBACK_QUEUE)) {
        OrderedMap<Json> with_queue = queue_only();
        for (const auto &[name, entries] : playlists)
            with_queue.set(name, entries);
        playlists = std::move(with_queue);
    }
    // What was recovered from a damaged file is written at once, so that the next start reads it
    // rather than falling back to a legacy file.
    if ((stored.loaded && legacy) || (damage_ && !legacy && !damage_->kept_path.isEmpty())) {
        try {
            save();
        } catch (const std::exception &) {
            // The next save tries again.
        }
    }
}

void PlaylistStore::keep_damaged_file(const QString &source)
{
    // Moved, not copied: a move needs no free space and cannot leave half a copy behind.
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    const QDir folder = QFileInfo(source).dir();
    for (int attempt = 1;; ++attempt) {
        const QString name = attempt == 1 ? u"playlists.damaged-%1.json"_s.arg(stamp)
                                          : u"playlists.damaged-%1-%2.json"_s.arg(stamp).arg(attempt);
        const QString target = folder.filePath(name);
        if (path_exists(target))
            continue;
        try {
            rename_file(source, target);
            damage_->kept_path = target;
        } catch (const FileSystemError &error) {
            damage_->keep_error = error.message();
        }
        return;
    }
}

QByteArray PlaylistStore::serialize() const
{
    Json lists = Json::object();
    for (const auto &[name, entries] : playlists)
        lists[name.toStdString()] = entries;
    const Json document{{"version", 2}, {"playlists", std::move(lists)}};
    QByteArray text = QByteArray::fromStdString(document.dump(2, ' ', false, Json::error_handler_t::replace));
#ifdef VELLORA_CRLF_LINE_BREAKS
    text.replace("\n", "\r\n"); // JSON strings hold no raw line breaks, only escaped ones
#endif
    return text;
}

void PlaylistStore::save() const
{
    if (!QDir().mkpath(directory_))
        throw FileSystemError(last_os_error(), directory_);
    const QString temporary = QDir(directory_).filePath(u"playlists.tmp"_s);
    QFile file(temporary);
    const QByteArray bytes = serialize();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush())
        throw FileSystemError(last_os_error(), temporary);
    file.close();
    replace_file(temporary, path_);
    ++save_count_;
}

QStringList PlaylistStore::names() const
{
    QStringList result;
    for (const auto &[name, entries] : playlists)
        result << name;
    return result;
}

bool PlaylistStore::rename(const QString &from, const QString &to)
{
    if (!playlists.contains(from) || playlists.contains(to))
        return false;
    OrderedMap<Json> renamed;
    for (const auto &[name, entries] : playlists)
        renamed.set(name == from ? to : name, entries);
    playlists = std::move(renamed);
    return true;
}

} // namespace vellora
