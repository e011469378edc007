#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vellora {

// What is on disk at many paths, answered by listing each folder once (on first need) instead of
// looking at each path: a name counts as taken when an entry of its folder has it ignoring letter
// case, as on Windows. A folder below one known to be missing, or not in a known folder's listing,
// is missing without a look at the disk. The listings are kept (a snapshot) until `forget`.
class FolderNames
{
public:
    // True when something (a file, a folder, a link) in the path's folder has the path's name.
    bool exists(const QString &path);
    void forget() { folders_.clear(); }

private:
    // Folded names of the entries, or nothing for a folder that exists but cannot be listed (its
    // paths are then looked at one by one). A missing folder has an empty set.
    using Listing = std::optional<QSet<QString>>;
    Listing listing(const QString &folder);
    bool known_missing(const QString &folder) const;
    void note_missing_above(const QString &folder);

    QHash<QString, Listing> folders_; // folder path, with its trailing separator → listing
};

// One audio file to move; its LRC sidecar (same stem, ".lrc") moves along when it exists.
struct FileMove
{
    QString from;
    QString to;
};

// Moves every file of the list, each with its sidecar, creating the folders the new names need
// (folders left empty are kept). All or nothing: everything is checked before the first move (two
// files to one name, a name already taken by a file or a sidecar, ignoring letter case), and when a
// move fails halfway those already made are moved back before the error is thrown. Moves whose
// paths differ only in letter case are skipped. Returns the moves made, in order; moving them back
// is `move_files_with_sidecars` of the reversed list with `from` and `to` swapped.
// `rename` performs each single rename (a seam for tests of failures halfway).
// Throws UserError for a refused list, FileSystemError (with the OS code) for a failed move.
std::vector<FileMove>
move_files_with_sidecars(const std::vector<FileMove> &moves,
                         const std::function<void(const QString &, const QString &)> &rename = {});

// The moves that take a list made by `move_files_with_sidecars` back.
std::vector<FileMove> reversed_moves(const std::vector<FileMove> &moves);

} // namespace vellora
