#include "ui/filter/track_folder.h"

#include <memory>
#include <utility>

namespace vellora {

TrackFolder::TrackFolder(Receiver receive, QObject *parent) : QObject(parent), receive_(std::move(receive))
{
    // One thread: the GUI thread keeps the other core, and batches come back in the order given.
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("TrackFolder"));
    hand_back_timer_ = new QTimer(this);
    hand_back_timer_->setInterval(0);
    connect(hand_back_timer_, &QTimer::timeout, this, &TrackFolder::hand_back);
}

TrackFolder::~TrackFolder()
{
    skip_before(~quint64(0));
    pool_.clear();
    pool_.waitForDone();
}

void TrackFolder::fold_now(FoldBatch &batch)
{
    batch.texts.clear();
    for (size_t i = 0; i < batch.rows.size(); ++i) {
        const QString text = folded_search_text(batch.copies[i], batch.keys);
        batch.rows[i].text_start = batch.texts.size();
        batch.rows[i].text_size = text.size();
        batch.texts += text;
        batch.rows[i].numbers = TrackNumbers::of(batch.copies[i]);
    }
}

void TrackFolder::fold(FoldBatch batch)
{
    ++in_flight_;
    auto shared = std::make_shared<FoldBatch>(std::move(batch));
    pool_.start([this, shared]() mutable {
        if (shared->generation >= current_.load(std::memory_order_relaxed))
            fold_now(*shared);
        // Posted to this object: dropped with it should it go first. The batch goes with the call,
        // so that it is dropped on this object's thread, which made its copies.
        QMetaObject::invokeMethod(
            this,
            [this, batch = std::move(shared)]() mutable {
                folded_.push_back(std::move(batch));
                hand_back_timer_->start();
            },
            Qt::QueuedConnection);
    });
}

void TrackFolder::hand_back()
{
    // The timer runs only while batches wait.
    const std::shared_ptr<FoldBatch> batch = std::move(folded_.front());
    folded_.pop_front();
    if (folded_.empty())
        hand_back_timer_->stop();
    --in_flight_;
    receive_(*batch);
}

} // namespace vellora
