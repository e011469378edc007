#pragma once

#include "core/track.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QProgressDialog;

namespace vellora {

class MainWindow;

// What a batch did: the files written, the failures as report lines, and whether the user cancelled.
struct BatchOutcome
{
    int done = 0;
    QStringList errors;
    bool cancelled = false;
    bool complete() const { return errors.isEmpty() && !cancelled; }
};

// One pass of file work over tracks under a window-modal progress dialog: saving tags, embedding
// artwork, removing it. The tracks are held by identity: each gets the row it has when its turn
// comes, and one that left the table in the meantime is passed over.
//
// A file another program holds (a probable lock) is tried again after 60, 160 and 320 ms, with
// playback's hold on the files released first. The wait is a timer: the batch returns to the
// event loop and goes on from the timer; nothing sleeps and no events are run inside the work.
// Without such a wait the whole batch runs inside start().
class TrackBatch : public QObject
{
    Q_OBJECT

public:
    // The work for one track and its present row; throws to report a failure.
    using Work = std::function<void(const TrackPtr &track, int row)>;
    // Called once, when the last track is done (inside start() or later, from the event loop).
    using Finished = std::function<void(const BatchOutcome &outcome)>;

    static constexpr int RETRY_DELAYS_MS[] = {60, 160, 320};

    // Runs `work` over `tracks`; the outcome when it finished inside the call, nothing while it
    // waits for a locked file (`finished` tells the outcome then).
    static std::optional<BatchOutcome> run(MainWindow &window, const QString &label,
                                           std::vector<TrackPtr> tracks, Work work, Finished finished = {},
                                           bool once_per_file = false);

    // The tracks of these rows, in row order, each once.
    static std::vector<TrackPtr> tracks_of_rows(const MainWindow &window, const QList<int> &rows);

private:
    TrackBatch(MainWindow &window, const QString &label, std::vector<TrackPtr> tracks, Work work,
               Finished finished, bool once_per_file);
    ~TrackBatch() override;
    // Works through the tracks from the next one on; false when it stopped to wait for a lock.
    bool proceed();
    void finish();

    MainWindow &window_;
    QString label_;
    std::vector<TrackPtr> tracks_;
    Work work_;
    Finished finished_;
    bool once_per_file_ = false;
    QProgressDialog *progress_ = nullptr;
    std::size_t next_ = 0;
    int attempt_ = 0; // failed tries of the present track so far
    QStringList visited_files_;
    BatchOutcome outcome_;
};

} // namespace vellora
