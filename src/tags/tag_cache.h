#pragma once

#include "core/track.h"
#include "tags/platform_files.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace vellora {

// What reading files gave, kept between runs so that a large playlist opens without reading every
// file again. An entry holds the records read from one key (an audio file, or a CUE sheet with the
// virtual tracks it cuts out) together with the stamp of every file they came from (the audio file;
// the sheet and its disc images). An entry counts only while all those files still carry the same
// stamps, so a cached value is never shown for a file that changed.
//
// The cache is one file, "tags.cache", in the folder given (the user's cache folder in the
// program): a versioned header, the entries, and a checksum over everything. It is written whole to
// a temporary name and renamed into place while a lock file keeps a second writer out, so a reader
// always finds a complete file. A damaged, truncated or newer-version file is set aside
// ("tags.cache.unreadable") and the cache starts empty.
//
// All members may be called from several threads at once.
class TagCache
{
public:
    // 2: records carry the files' ReplayGain fields; a cache of version 1 lacks them and is read anew.
    static constexpr quint32 FORMAT_VERSION = 2;
    static inline const QString FILE_NAME = QStringLiteral("tags.cache");
    static inline const QString SET_ASIDE_NAME = QStringLiteral("tags.cache.unreadable");

    struct Source
    {
        QString path; // the file the records depend on
        FileStamp stamp;
    };
    struct Entry
    {
        std::vector<Source> sources;
        std::vector<Track> records;
    };
    enum class LoadResult { Missing, Loaded, SetAside };

    explicit TagCache(QString folder);

    // The cache folder of the running program (QStandardPaths::CacheLocation).
    static QString default_folder();
    const QString &folder() const { return folder_; }
    QString file_path() const;

    // Replaces what is held in memory by the file's content.
    LoadResult load();
    // Writes the entries to the file. With `keep`, entries whose key is not in it are dropped first
    // (compaction: keys of files no playlist holds). False when another writer holds the lock or the
    // file cannot be written; the entries stay in memory either way.
    bool save(const QSet<QString> *keep = nullptr);
    // True when something changed since the last load or save.
    bool modified() const { return modified_.load(); }

    qsizetype size() const;
    bool contains(const QString &key) const;

    // The record of an audio file when the stamp given is the one stored with it.
    std::optional<Track> find(const QString &path, const FileStamp &stamp) const;
    // What was stored under the key, without looking at any file: start-up shows it at once and checks
    // the files afterwards.
    std::optional<Entry> find_unchecked(const QString &key) const;
    // The records stored under the key when every file they came from still has its stamp (one stat
    // per source).
    std::optional<std::vector<Track>> find_current(const QString &key) const;

    void store(const QString &path, const FileStamp &stamp, const Track &record);
    void store(const QString &key, const Entry &entry);
    void remove(const QString &key);

    // Reads an audio file (an absolute path with links resolved) through the cache: its stamp first,
    // then the stored record when the stamp matches, else the file itself (storing what was read).
    // Nothing when the file is not there. A file that cannot be read gives what its path tells, is
    // not stored, and its reason goes to `failure` when given.
    std::optional<Track> read(const QString &path, QString *failure = nullptr);

    // The encoded form of an entry and back (exposed for the benchmarks and the tests).
    static QByteArray encode(const QString &key, const Entry &entry);
    static std::optional<Entry> decode(const QString &key, const QByteArray &bytes);

private:
    QString folder_;
    mutable std::shared_mutex mutex_;
    QHash<QString, QByteArray> entries_;
    std::atomic<bool> modified_{false};
};

} // namespace vellora
