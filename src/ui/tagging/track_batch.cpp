/*
 * Runs a per-track operation over a list of tracks behind a window-modal progress dialog with
 * Cancel. proceed walks the tracks in order, skipping ones no longer in the table and, with
 * once_per_file, files already written. A failure that looks like a file lock releases playback
 * sources and retries the same track after a delay, resuming through a timer. finish hands the
 * outcome to the Finished callback and schedules the batch's deletion; run returns the outcome
 * directly only when no retry was needed.
 */
#include "ui/tagging/track_batch.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/text_util.h"
#include "ui/file_lock.h"
#include "ui/playback/playback_controller.h"
#include "ui/window/main_window.h"

#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <set>
#include <utility>

namespace vellora {

using namespace Qt::StringLiterals;

std::optional<BatchOutcome> TrackBatch::run(MainWindow &window, const QString &label,
                                            std::vector<TrackPtr> tracks, Work work, Finished finished,
                                            bool once_per_file)
{
    auto *batch =
        new TrackBatch(window, label, std::move(tracks), std::move(work), std::move(finished), once_per_file);
    // A nullopt return means a retry is pending, and the outcome will then reach only the finished
    // callback.
    if (!batch->proceed())
        return std::nullopt;
    BatchOutcome outcome = batch->outcome_;
    batch->finish();
    return outcome;
}

std::vector<TrackPtr> TrackBatch::tracks_of_rows(const MainWindow &window, const QList<int> &rows)
{
    const std::vector<TrackPtr> &all = window.model().tracks();
    // A std::set drops duplicate and out-of-range rows and sorts the rest, so rows {3, 1, 3, 9}
    // over five tracks give the tracks at rows 1 and 3.
    std::set<int> distinct;
    for (const int row : rows) {
        if (row >= 0 && row < int(all.size()))
            distinct.insert(row);
    }
    std::vector<TrackPtr> tracks;
    for (const int row : distinct)
        tracks.push_back(all[std::size_t(row)]);
    return tracks;
}

TrackBatch::TrackBatch(MainWindow &window, const QString &label, std::vector<TrackPtr> tracks, Work work,
                       Finished finished, bool once_per_file)
    : QObject(&window), window_(window), label_(label), tracks_(std::move(tracks)), work_(std::move(work)),
      finished_(std::move(finished)), once_per_file_(once_per_file)
{
    progress_ =
        new QProgressDialog(label_, vellora::tr("Cancel", "キャンセル"), 0, int(tracks_.size()), &window_);
    progress_->setWindowModality(Qt::WindowModal);
}

TrackBatch::~TrackBatch()
{
    delete progress_;
}

bool TrackBatch::proceed()
{
    // Advancing to the next track resets attempt_, so each track gets the full set of retries. A
    // retry returns without advancing and later resumes at the same track.
    for (; next_ < tracks_.size(); ++next_, attempt_ = 0) {
        if (progress_->wasCanceled()) {
            outcome_.cancelled = true;
            return true;
        }
        const TrackPtr &track = tracks_[next_];
        // The track is looked up afresh because the table can change while a retry waits, and
        // work_ receives its current row.
        const std::vector<TrackPtr> &current = window_.model().tracks();
        const auto found = std::find(current.begin(), current.end(), track);
        if (found == current.end())
            continue; // no longer in the table
        // The file is checked only on the first attempt, so a retried track is not skipped as an
        // already visited file.
        if (once_per_file_ && attempt_ == 0) {
            // The segments of one CUE disc image share a file: it is written once.
            const QString file = case_fold(resolved_path(track->path));
            if (visited_files_.contains(file))
                continue;
            visited_files_ << file;
        }
        // The progress value and label change once per track, not on each retry.
        if (attempt_ == 0) {
            progress_->setValue(int(next_));
            progress_->setLabelText(label_ + u'\n' + track->filename);
        }
        try {
            work_(track, int(found - current.begin()));
            ++outcome_.done;
        } catch (const std::exception &error) {
            // Retries are capped at the number of RETRY_DELAYS_MS entries, each delay used in
            // turn. After that, or for any other error, the failure is recorded and the next track
            // follows.
            if (attempt_ < int(std::size(RETRY_DELAYS_MS)) && is_probable_file_lock_error(error)) {
                // Playback may be what holds it. The window waits behind the dialog meanwhile.
                window_.playback().release_playback_sources();
                progress_->show();
                QTimer::singleShot(RETRY_DELAYS_MS[attempt_++], this, [this] {
                    if (proceed())
                        finish();
                });
                return false;
            }
            outcome_.errors << track->filename + u": "_s + error_message(error);
        }
    }
    return true;
}

void TrackBatch::finish()
{
    outcome_.cancelled = outcome_.cancelled || progress_->wasCanceled();
    // progress_ is set to null so the destructor's delete does nothing more.
    delete std::exchange(progress_, nullptr);
    const BatchOutcome outcome = outcome_;
    // The callback and outcome are copied out before deleteLater, because the object is destroyed
    // once control returns to the event loop.
    const Finished finished = std::move(finished_);
    deleteLater();
    if (finished)
        finished(outcome);
}

} // namespace vellora
