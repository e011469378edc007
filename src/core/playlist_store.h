#pragma once

#include "core/ordered_map.h"
#include "core/text_util.h"

#include <QString>
#include <QStringList>

namespace vellora {

// The play queue, present in every state of the store, stored under this name.
inline const QString PLAYBACK_QUEUE = QStringLiteral("再生キュー");

// Every playlist of the user, in memory and in "playlists.json" in the application-data folder.
// A playlist is a name and an array of entries (path texts and "cue_track" objects).
class PlaylistStore
{
public:
    // `directory` defaults to Qt's application-data folder.
    explicit PlaylistStore(const QString &directory = {});

    // Replaces the playlists from disk; never fails (a damaged file gives the empty queue alone).
    void load();
    // Writes "playlists.tmp" and renames it over "playlists.json". Throws FileSystemError.
    void save() const;

    OrderedMap<Json> playlists;

    const QString &directory() const { return directory_; }
    const QString &path() const { return path_; }
    QStringList legacy_paths() const;

    QStringList names() const;
    // Renames in place, keeping the playlist's position; false when `from` is missing or `to` taken.
    bool rename(const QString &from, const QString &to);

    // The document as written: "version" 2, then the playlists in order, two-space indented.
    QByteArray serialize() const;

private:
    QString directory_;
    QString path_;
};

} // namespace vellora
