/*
 * Keeps the table in line with the files on disk, using three threads apart from the GUI thread.
 * One loads the tag cache, started at construction. One runs a check. One writes the cache.
 * start() gives a worker the records: it first stores the freshly read files in the cache, then
 * posts batches of results that apply() writes into the model in place. Every start and stop bumps
 * a generation counter, so queued batches from a replaced check are dropped. Anything that uses
 * the cache first joins the loader. Saves go through a single-shot timer and one saver thread at a
 * time; save_compacted() stops everything and writes on the GUI thread.
 */
#include "ui/table/track_check.h"

#include "core/i18n.h"
#include "core/playlist_model.h"
#include "tags/tag_reader.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/edit_mode.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QHash>
#include <QItemSelectionModel>
#include <QTimer>

#include <set>

namespace vellora {

using namespace Qt::StringLiterals;

// An empty folder selects TagCache::default_folder(). Loading starts before anything else is
// built; whatever needs the cache later waits for it through join_loader.
TrackCheck::TrackCheck(MainWindow &window, const QString &cache_folder)
    : QObject(&window), window_(window),
      cache_(cache_folder.isEmpty() ? TagCache::default_folder() : cache_folder)
{
    // At normal priority: the first playlist shown waits for it.
    loader_ = std::thread([this] { cache_.load(); });
    // The action is parented to the window, and its F5 shortcut has window context.
    reload_action_ = new QAction(&window);
    reload_action_->setShortcut(QKeySequence(Qt::Key_F5));
    reload_action_->setShortcutContext(Qt::WindowShortcut);
    connect(reload_action_, &QAction::triggered, this, &TrackCheck::reload_tags);
    // Single-shot and started only when idle, so a burst of changes leads to one write, 2000 ms
    // after the first of them rather than the last.
    save_timer_ = new QTimer(this);
    save_timer_->setSingleShot(true);
    save_timer_->setInterval(2000);
    connect(save_timer_, &QTimer::timeout, this, &TrackCheck::save_in_background);
    retranslate();
}

// The check is stopped first, because its worker uses cache_. The loader and the saver are joined
// next, so none of the three threads is left running when cache_ is destroyed.
TrackCheck::~TrackCheck()
{
    stop();
    join_loader();
    join_saver();
}

// The first call blocks until the cache file is loaded; after that the loader is no longer
// joinable and the call returns at once.
TagCache &TrackCheck::cache()
{
    join_loader();
    return cache_;
}

void TrackCheck::join_loader()
{
    if (loader_.joinable())
        loader_.join();
}

void TrackCheck::retranslate()
{
    reload_action_->setText(vellora::tr("Reload Tags", "タグを再読み込み"));
}

// A new check first stops and joins the old one, so at most one worker runs. Empty input still
// emits checkFinished, so whoever waits for it is not left hanging.
void TrackCheck::start(std::vector<RecordCheck> checks, bool reread, std::vector<ReadFile> read)
{
    stop();
    if (checks.empty() && read.empty()) {
        Q_EMIT checkFinished();
        return;
    }
    // The worker stores into cache_ and reads it, so loading must be over before it starts.
    join_loader();
    const quint64 generation = ++generation_;
    // Each check gets new flags, captured by the worker as shared pointers. The storing flag is
    // separate so that stop(true) can end the check but let the storing run to its end.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    stop_storing_ = std::make_shared<std::atomic<bool>>(false);
    running_ = true;
    worker_ = std::thread([this, checks = std::move(checks), read = std::move(read), reread, generation,
                           stop = stop_, stop_storing = stop_storing_]() mutable {
        // Behind a usable window: the GUI thread comes first.
        lower_current_thread_priority();
        store_read_files(read, cache_, *stop_storing);
        check_records(
            checks, &cache_, reread,
            [&](std::vector<CheckResult> batch) {
                auto shared = std::make_shared<std::vector<CheckResult>>(std::move(batch));
                // Each batch reaches the GUI thread through a queued call. It is applied only if
                // its generation is still the current one; a later start or stop makes it stale,
                // and it is then ignored.
                QMetaObject::invokeMethod(
                    this,
                    [this, shared, generation] {
                        if (generation == generation_)
                            apply(*shared);
                    },
                    Qt::QueuedConnection);
            },
            *stop);
        // Freed here, before the GUI thread hears of the end: 100,000 records take a while.
        std::vector<RecordCheck>().swap(checks);
        std::vector<ReadFile>().swap(read);
        // Posted after every batch, from the same thread to the same object, so finish runs after
        // all of them have been applied or dropped.
        QMetaObject::invokeMethod(
            this, [this, generation] { finish(generation); }, Qt::QueuedConnection);
    });
}

// Blocks the GUI thread until the worker notices the flag and ends. The storing flag is raised
// only when `finish_storing` is false.
void TrackCheck::stop(bool finish_storing)
{
    if (stop_)
        stop_->store(true);
    if (stop_storing_ && !finish_storing)
        stop_storing_->store(true);
    if (worker_.joinable())
        worker_.join();
    ++generation_; // whatever it posted and is not applied yet is dropped
    running_ = false;
}

void TrackCheck::finish(quint64 generation)
{
    if (generation != generation_)
        return;
    // The worker has nothing left but to end. It is joined by the next start or stop, not here:
    // at its low priority the GUI thread could wait for a processor on its behalf.
    running_ = false;
    // Storing read files or checking records may have changed the cache; a write is scheduled only
    // then.
    if (cache_.modified())
        schedule_save();
    Q_EMIT checkFinished();
}

// Maps each track pointer to its row once per batch, so each result finds its row in one lookup
// instead of a scan over every row.
void TrackCheck::apply(const std::vector<CheckResult> &results)
{
    PlaylistModel &model = window_.model();
    QHash<const Track *, int> rows;
    rows.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row)
        rows.insert(model.tracks()[std::size_t(row)].get(), row);
    std::vector<TrackPtr> gone, back;
    QList<int> changed;
    QStringList kept_edits;
    for (const CheckResult &result : results) {
        // −1 is the value for a track no longer in the model.
        const int row = rows.value(result.track.get(), -1);
        if (row < 0)
            continue; // left the table meanwhile
        if (result.missing) {
            gone.push_back(result.track);
            continue;
        }
        // A file found again leaves the missing state even when its tags did not change.
        if (model.is_missing(result.track.get()))
            back.push_back(result.track);
        if (!result.fresh)
            continue;
        if (model.dirty_rows().contains(row)) {
            // The user's edits win; they are written over the file's new state when saved.
            kept_edits << result.track->filename;
            continue;
        }
        if (result.fresh->path != result.track->path && !model.is_missing(result.track.get()))
            continue;                  // renamed by us meanwhile: the new name is read at the next check
        *result.track = *result.fresh; // in place: the record keeps its identity
        // The edit history's checkpoint for the track is refreshed after its record was
        // overwritten.
        window_.editing().refresh_checkpoint(result.track);
        changed << row;
    }
    // Missing marks and row changes are announced once for the whole batch, not once per row.
    model.set_missing(gone, true);
    model.set_missing(back, false);
    model.announce_rows_changed(changed);
    // One kept file is named in the status line; two or more are counted. Either message stays for
    // 8000 ms.
    if (kept_edits.size() == 1)
        window_.show_status(
            vellora::tr("\"%1\" was changed by another program; your unsaved edits of it are kept.",
                        "「%1」が他のプログラムで変更されました。未保存の編集はそのまま残しています。")
                .arg(kept_edits.first()),
            8000);
    else if (kept_edits.size() > 1)
        window_.show_status(
            vellora::tr(
                "%1 files were changed by another program; your unsaved edits of them are kept.",
                "%1 個のファイルが他のプログラムで変更されました。未保存の編集はそのまま残しています。")
                .arg(kept_edits.size()),
            8000);
}

// The std::set turns the several selected cells of a row into one sorted row number. With nothing
// selected, every row is taken. An empty playlist gives no checks: start emits checkFinished, and
// no status is shown.
void TrackCheck::reload_tags()
{
    PlaylistModel &model = window_.model();
    std::set<int> rows;
    if (const QItemSelectionModel *selection = window_.table().selectionModel()) {
        for (const QModelIndex &index : selection->selectedIndexes())
            rows.insert(index.row());
    }
    if (rows.empty()) {
        for (int row = 0; row < model.rowCount(); ++row)
            rows.insert(row);
    }
    std::vector<RecordCheck> checks;
    checks.reserve(rows.size());
    for (const int row : rows) {
        const TrackPtr &track = model.tracks()[std::size_t(row)];
        checks.push_back(
            {track, track->path, std::nullopt, model.is_missing(track.get()), track->is_cue_track()});
    }
    const qint64 count = qint64(checks.size());
    // Called with reread set to true; `count` is taken first because the vector is moved into
    // start.
    start(std::move(checks), true);
    if (count > 0)
        window_.show_status(vellora::tr("Reloading the tags of %1…", "%1 のタグを再読み込みしています…")
                                .arg(vellora::tracks(count)),
                            4000);
}

void TrackCheck::file_written(const QString &path)
{
    // Done only when a stamp can be taken for the path. cache() waits for the loader if it is
    // still running.
    if (const std::optional<FileStamp> stamp = file_stamp(path)) {
        cache().store(path, *stamp, from_path(path));
        schedule_save();
    }
}

void TrackCheck::schedule_save()
{
    if (!save_timer_->isActive())
        save_timer_->start();
}

// At most one saver runs. If the previous one is still writing, the save is rescheduled for 2000
// ms later rather than waited for on the GUI thread. The done flag is needed because a thread that
// has ended stays joinable until it is joined.
void TrackCheck::save_in_background()
{
    if (saver_.joinable()) {
        if (!saver_done_->load()) {
            schedule_save(); // still writing the previous state
            return;
        }
        saver_.join();
    }
    // No thread is started when nothing changed since the last write.
    if (!cache().modified())
        return;
    saver_done_ = std::make_shared<std::atomic<bool>>(false);
    saver_ = std::thread([this, done = saver_done_] {
        lower_current_thread_priority();
        cache_.save();
        done->store(true);
    });
}

void TrackCheck::join_saver()
{
    if (saver_.joinable())
        saver_.join();
}

// stop(true) lets the load's records reach the cache before the write. Stopping the timer keeps a
// background save from starting. Joining the loader and saver leaves the GUI thread the only user
// of the cache.
void TrackCheck::save_compacted()
{
    stop(true);
    save_timer_->stop();
    join_loader();
    join_saver();
    // An upper bound on the paths to keep: every stored entry plus every track shown. Duplicates
    // collapse in the set, so it may end up smaller.
    qsizetype count = qsizetype(window_.model().tracks().size());
    for (const auto &[name, entries] : window_.store().playlists)
        count += qsizetype(entries.size());
    QSet<QString> keep;
    keep.reserve(count); // no growing: 100,000 paths would move several times
    for (const auto &[name, entries] : window_.store().playlists) {
        for (const Json &entry : entries) {
            keep.insert(stored_entry_path(entry));
            if (entry.is_object()) {
                // An object entry can also name a cue sheet; that path is kept as well, when it is
                // a string.
                const auto sheet = entry.find("cue_path");
                if (sheet != entry.end() && sheet->is_string())
                    keep.insert(to_qstring(sheet->get<std::string>()));
            }
        }
    }
    // Tracks in the table are kept even when no stored playlist holds them.
    for (const TrackPtr &track : window_.model().tracks())
        keep.insert(track->path);
    cache_.save(&keep);
}

} // namespace vellora
