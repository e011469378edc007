#include "ui/filter/track_folder.h"

#include <memory>
#include <utility>

namespace vellora {

TrackFolder::TrackFolder(Receiver receive, QObject *parent) : QObject(parent), receive_(std::move(receive))
{
    // One thread: the GUI thread keeps the other core, and batches come back in the order given.
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("TrackFolder"));
}

TrackFolder::~TrackFolder()
{
    skip_before(~quint64(0));
    pool_.clear();
    pool_.waitForDone();
}

void TrackFolder::fold_now(FoldBatch &batch)
{
    for (size_t i = 0; i < batch.rows.size(); ++i) {
        batch.rows[i].text = folded_search_text(batch.copies[i], batch.keys);
        batch.rows[i].numbers = TrackNumbers::of(batch.copies[i]);
    }
    batch.copies.clear();
    batch.copies.shrink_to_fit();
}

void TrackFolder::fold(FoldBatch batch)
{
    ++in_flight_;
    auto shared = std::make_shared<FoldBatch>(std::move(batch));
    pool_.start([this, shared] {
        if (shared->generation >= current_.load(std::memory_order_relaxed))
            fold_now(*shared);
        // Posted to this object: dropped with it should it go first.
        QMetaObject::invokeMethod(
            this,
            [this, shared] {
                --in_flight_;
                receive_(*shared);
            },
            Qt::QueuedConnection);
    });
}

} // namespace vellora
