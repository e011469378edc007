#include "core/playlist_store.h"

#include "core/errors.h"
#include "core/file_ops.h"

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
      directory_(directory.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : directory),
      path_(QDir(directory_).filePath(u"playlists.json"_s))
{
    load();
}

QStringList PlaylistStore::legacy_paths() const
{
    const QDir root(QDir::cleanPath(directory_ + u"/../.."_s));
    return {root.filePath(u"marrowfen/Vellora/playlists.json"_s), root.filePath(u"Lirabel/Lirabel Player/playlists.json"_s)};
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

    bool loaded = false;
    Json document;
    QFile file(source);
    if (file.open(QIODevice::ReadOnly))
        document = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!document.is_object()) {
        playlists = queue_only();
    } else {
        const Json lists = document.value("playlists", Json::object());
        if (lists.is_object()) {
            OrderedMap<Json> cleaned;
            for (const auto &[name, entries] : lists.items()) {
                if (!entries.is_array())
                    continue;
                Json kept = Json::array();
                for (const Json &entry : entries) {
                    if (is_kept_entry(entry))
                        kept.push_back(entry);
                }
                cleaned.set(to_qstring(name), std::move(kept));
            }
            playlists = cleaned.empty() ? queue_only() : std::move(cleaned);
            loaded = true;
        }
    }
    if (!playlists.contains(PLAYBACK_QUEUE)) {
        OrderedMap<Json> with_queue = queue_only();
        for (const auto &[name, entries] : playlists)
            with_queue.set(name, entries);
        playlists = std::move(with_queue);
    }
    if (loaded && legacy) {
        try {
            save();
        } catch (const std::exception &) {
            // The next save tries again.
        }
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw FileSystemError(last_os_error(), temporary);
    file.close();
    replace_file(temporary, path_);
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
