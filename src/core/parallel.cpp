/*
 * Runs a batch of indexed work items on a pool of std::threads while the calling thread only waits
 * and reports progress. Workers claim the next index from a shared atomic counter and count
 * finished items in another, then signal a condition variable as they exit; the caller wakes on
 * that variable at each progress interval. A shared stop flag ends the hand-out when progress
 * returns false or an item throws. The first exception is kept under the mutex and rethrown after
 * every thread has joined.
 */
#include "core/parallel.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace vellora {

void lower_current_thread_priority()
{
#ifdef Q_OS_WIN
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(Q_OS_LINUX)
    // A thread's nice value is its own on Linux. 10 steps down it gets about a tenth of what a
    // normal thread gets when both want a processor, and all of a processor nobody else wants.
    const pid_t thread = pid_t(gettid());
    errno = 0;
    // getpriority may return -1 as a real value, so errno is cleared first and checked instead of
    // the result. The nice value is only raised, never lowered for a thread already at 10 or
    // above.
    const int nice = getpriority(PRIO_PROCESS, id_t(thread));
    if (errno == 0 && nice < 10)
        setpriority(PRIO_PROCESS, id_t(thread), 10);
#endif
}

qsizetype run_in_parallel(qsizetype count, const std::function<void(qsizetype)> &work,
                          const BatchProgress &progress, std::chrono::milliseconds interval, int threads,
                          WorkerPriority priority)
{
    if (count <= 0)
        return 0;
    if (progress && !progress(0, count))
        return 0;

    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    std::exception_ptr failure;
    // Never more threads than items: 3 items on 8 processors start 3 workers.
    const int wanted = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    int running = int(std::min<qsizetype>(wanted, count));

    const auto worker = [&] {
        if (priority == WorkerPriority::Background)
            lower_current_thread_priority();
        while (!stop.load(std::memory_order_relaxed)) {
            // Each index is claimed by exactly one worker; indexes past count only end that
            // worker's loop.
            const qsizetype item = next.fetch_add(1, std::memory_order_relaxed);
            if (item >= count)
                break;
            try {
                work(item);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
                break;
            }
            // The release pairs with the acquire read in the progress loop, so a reported count
            // covers completed work.
            done.fetch_add(1, std::memory_order_release);
        }
        // Decremented under the mutex so the waiting caller cannot miss the notification between
        // checking running and going to sleep.
        const std::lock_guard lock(mutex);
        --running;
        finished.notify_one();
    };

    std::vector<std::thread> pool;
    pool.reserve(std::size_t(running));
    for (int i = running; i > 0; --i)
        pool.emplace_back(worker);
    {
        std::unique_lock lock(mutex);
        const auto all_done = [&] { return running == 0; };
        while (!all_done()) {
            if (!progress) {
                finished.wait(lock, all_done);
                break;
            }
            // Wakes at least once per interval to call progress. The lock is released during the
            // callback so exiting workers are not held up by it.
            if (finished.wait_for(lock, interval, all_done))
                break;
            lock.unlock();
            if (!stop && !progress(done.load(std::memory_order_acquire), count))
                stop = true;
            lock.lock();
        }
    }
    for (std::thread &thread : pool)
        thread.join();
    // Rethrown only after every thread has joined, since the workers refer to this function's
    // locals.
    if (failure)
        std::rethrow_exception(failure);
    return done.load();
}

} // namespace vellora
