#pragma once

#include "core/ordered_map.h"
#include "core/text_util.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vellora {

// The play queue, present in every state of the store, stored under this name.
inline const QString PLAYBACK_QUEUE = QStringLiteral("再生キュー");

// What loading found when "playlists.json" could not be read as a whole: the damaged file is moved
// aside under a dated name (never overwritten by the next save), and the playlists that could be
// read from it are kept.
struct PlaylistStoreDamage
{
    QString damaged_path; // the file that could not be read
    QString kept_path;    // where it now is; empty when it could not be moved aside
    QString keep_error;   // the system's reason when it could not
    int recovered_playlists = 0;
};

// The playlists read from the bytes of a stored file, cleaned of entries the store does not keep.
// `loaded` when the file gave a "playlists" object (perhaps only its part before damage);
// `damaged` when the file was not valid JSON of the stored form to its end.
struct StoredPlaylists
{
    OrderedMap<Json> playlists;
    bool loaded = false;
    bool damaged = false;
};
StoredPlaylists parse_stored_playlists(const QByteArray &bytes);

// Every playlist of the user, in memory and in "playlists.json" in the application-data folder.
// A playlist is a name and an array of entries (path texts and "cue_track" objects).
class PlaylistStore
{
public:
    // `directory` defaults to Qt's application-data folder.
    explicit PlaylistStore(const QString &directory = {});

    // Replaces the playlists from disk; never fails. A damaged file gives what could be read from
    // it (at least the empty queue) and is kept aside, see damage().
    void load();
    // Writes "playlists.tmp" and renames it over "playlists.json". Throws FileSystemError.
    void save() const;
    // How many times save() has written the file since the store was made.
    int save_count() const { return save_count_; }

    OrderedMap<Json> playlists;

    const QString &directory() const { return directory_; }
    const QString &path() const { return path_; }
    QStringList legacy_paths() const;

    QStringList names() const;
    // Renames in place, keeping the playlist's position; false when `from` is missing or `to` taken.
    bool rename(const QString &from, const QString &to);

    // The document as written: "version" 2, then the playlists in order, two-space indented.
    QByteArray serialize() const;

    // Set by a load that met a damaged file.
    const std::optional<PlaylistStoreDamage> &damage() const { return damage_; }

private:
    void keep_damaged_file(const QString &source);

    std::optional<PlaylistStoreDamage> damage_;
    QString directory_;
    QString path_;
    mutable int save_count_ = 0;
};

} // namespace vellora
