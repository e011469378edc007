#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

namespace vellora {

// What a long batch tells the thread that started it: how many items are done, of how many.
// Returning false stops the batch.
using BatchProgress = std::function<bool(qsizetype done, qsizetype count)>;

// How eagerly worker threads compete for a processor.
enum class WorkerPriority {
    Normal,
    // Below the threads the user waits on (the GUI thread first): work that only keeps things up to
    // date behind a window that is already usable.
    Background,
};

// Puts the calling thread below normal priority (see WorkerPriority::Background). On Linux the
// threads it starts afterwards inherit that.
void lower_current_thread_priority();

// Runs `work(i)` for every i in [0, count) on worker threads (`threads`, or one per processor when
// 0), handing the indexes out in ascending order. The calling thread does none of the work: it
// calls `progress` once before anything starts and then about every `interval` until the batch is
// done, so a GUI thread can keep its window alive from there. Once `progress` returns false no
// further item starts; the items already started are finished.
//
// With WorkerPriority::Background the workers run below normal priority.
//
// Returns how many items are done. Because items start in order and every started item finishes,
// these are always the items 0 to n-1. An exception thrown by `work` stops the batch and is thrown
// again here.
qsizetype run_in_parallel(qsizetype count, const std::function<void(qsizetype)> &work,
                          const BatchProgress &progress = {},
                          std::chrono::milliseconds interval = std::chrono::milliseconds(50), int threads = 0,
                          WorkerPriority priority = WorkerPriority::Normal);

} // namespace vellora
