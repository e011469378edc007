#pragma once

#include "core/track.h"
#include "core/track_query.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vellora {

// Rows to fold, taken on the GUI thread: copies of their tracks, so that the folding thread never
// reads a record the GUI thread may be editing meanwhile.
//
// Memory goes back to the allocator on the thread that took it: the copies are made and dropped on
// the GUI thread (the batch is dropped there once received), and the folder writes every folded
// text into one buffer. A thread freeing another's blocks takes that thread's allocator lock, and
// thousands of such frees a batch kept the two threads waiting on each other's lock.
struct FoldBatch
{
    struct Row
    {
        int row = 0;
        const Track *track = nullptr; // the record the copy was taken from
        qsizetype text_start = 0;     // its folded_search_text in `texts`, made by the folder
        qsizetype text_size = 0;
        TrackNumbers numbers; // TrackNumbers::of, made by the folder
    };
    quint64 generation = 0; // the filter's generation when the copies were taken
    QStringList keys;
    std::vector<Row> rows;
    std::vector<Track> copies; // one per row
    QString texts;             // the rows' folded texts, back to back

    QStringView text(const Row &row) const { return QStringView(texts).mid(row.text_start, row.text_size); }
};

// Folds batches of rows one after another on a thread of its own and hands each back, folded, to
// `receive` on the thread this object lives in, one batch per turn of its event loop: batches that
// came back together while that thread was busy are not taken all in one turn, so keys and paints
// between them are answered at once. A batch of a generation that is already over (the rows moved
// or changed since it was taken) is handed back unfolded.
class TrackFolder : public QObject
{
    Q_OBJECT

public:
    using Receiver = std::function<void(FoldBatch &batch)>;
    explicit TrackFolder(Receiver receive, QObject *parent = nullptr);
    // Waits for the batch being folded, if any; batches not handed back yet are dropped.
    ~TrackFolder() override;

    void fold(FoldBatch batch);
    // Batches taken before `generation` need no folding any more.
    void skip_before(quint64 generation) { current_.store(generation, std::memory_order_relaxed); }
    // Batches handed over and not handed back to `receive` yet.
    int in_flight() const { return in_flight_; }
    // Folds a batch here and now (what the folding thread does with it).
    static void fold_now(FoldBatch &batch);

private:
    void hand_back();

    Receiver receive_;
    QThreadPool pool_;
    std::deque<std::shared_ptr<FoldBatch>> folded_; // back from the thread, not handed back yet
    QTimer *hand_back_timer_ = nullptr;
    std::atomic<quint64> current_{0};
    int in_flight_ = 0;
};

} // namespace vellora
