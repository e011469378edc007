#pragma once

#include "tags/playlist_entries.h"
#include "tags/tag_cache.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QAction;
class QTimer;

namespace vellora {

class MainWindow;

// Keeps the table true to the files behind it. Owns the tag cache the window reads playlists
// through; after a playlist was shown from the cache it looks at every file once on a worker thread
// and brings the rows whose file changed, went missing or came back up to date in place (the
// selection, the scroll position and unsaved edits stay). The cache file is read on a thread of its
// own while the window is being built. "Reload Tags" (F5) reads the selected rows,
// or the whole playlist, again. The cache is written a little after it changed, on a worker thread,
// and compacted when the window closes.
class TrackCheck : public QObject
{
    Q_OBJECT

public:
    // `cache_folder` empty: the user's cache folder.
    explicit TrackCheck(MainWindow &window, const QString &cache_folder = {});
    ~TrackCheck() override;

    // The cache, once its file is loaded (it loads on a thread of its own from construction on).
    TagCache &cache();
    QAction *reload_action() const { return reload_action_; }
    void retranslate();

    // Looks at the files of these records (a new check replaces a running one). Before that, the
    // records a load read from their files go into the cache, off the GUI thread and after the table
    // shows them, so that a first start is no slower than reading the files.
    void start(std::vector<RecordCheck> checks, bool reread = false, std::vector<ReadFile> read = {});
    // Forgets a running check; its results are dropped. With `finish_storing`, the records of a load
    // not yet in the cache are stored first (the window is closing and the cache is written next).
    void stop(bool finish_storing = false);
    bool running() const { return running_; }

    // "Reload Tags": the selected rows, or every row when none is selected.
    void reload_tags();
    // After the program itself wrote a file (tags, name, artwork): the cache takes its new state.
    void file_written(const QString &path);

    // Writes the cache soon, on a worker thread.
    void schedule_save();
    // Writes the cache now, keeping only the files the stored playlists hold.
    void save_compacted();

Q_SIGNALS:
    // A check has looked at every file it was given and every result is in the table.
    void checkFinished();

private:
    void apply(const std::vector<CheckResult> &results);
    void finish(quint64 generation);
    void save_in_background();
    void join_saver();
    void join_loader();

    MainWindow &window_;
    TagCache cache_;
    QAction *reload_action_ = nullptr;
    QTimer *save_timer_ = nullptr;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<std::atomic<bool>> stop_storing_;
    quint64 generation_ = 0;
    bool running_ = false;
    std::thread loader_;
    std::thread saver_;
    std::shared_ptr<std::atomic<bool>> saver_done_;
};

} // namespace vellora
