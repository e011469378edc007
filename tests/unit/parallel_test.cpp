#include "core/parallel.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace vellora;
using namespace std::chrono_literals;

namespace {

TEST(ParallelTest, EveryItemOnceWhateverTheThreadCount)
{
    for (const int threads : {1, 2, 8}) {
        for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(500)}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items");
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
            const qsizetype done = run_in_parallel(
                count, [&](qsizetype i) { ++runs[std::size_t(i)]; }, {}, 50ms, threads);
            EXPECT_EQ(done, count);
            for (const std::atomic<int> &n : runs)
                ASSERT_EQ(n.load(), 1);
        }
    }
}

// A stop leaves exactly the first items done: items start in order and a started item finishes.
TEST(ParallelTest, StoppingLeavesTheFirstItemsDone)
{
    constexpr qsizetype count = 5000;
    std::vector<std::atomic<bool>> ran(static_cast<std::size_t>(count));
    std::atomic<qsizetype> started{0};
    int reports = 0;
    const qsizetype done = run_in_parallel(
        count,
        [&](qsizetype i) {
            ++started;
            QThread::msleep(1);
            ran[std::size_t(i)] = true;
        },
        [&](qsizetype finished, qsizetype total) {
            EXPECT_EQ(total, count);
            ++reports;
            return finished < 10;
        },
        5ms, 2);
    EXPECT_GE(reports, 2); // once before anything starts, then while items run
    EXPECT_GE(done, 10);
    EXPECT_LT(done, count);
    EXPECT_EQ(started.load(), done); // nothing starts after the stop
    for (qsizetype i = 0; i < count; ++i)
        ASSERT_EQ(ran[std::size_t(i)].load(), i < done) << i;
}

TEST(ParallelTest, AStopBeforeTheStartRunsNothing)
{
    std::atomic<int> runs{0};
    EXPECT_EQ(run_in_parallel(
                  100, [&](qsizetype) { ++runs; }, [](qsizetype, qsizetype) { return false; }),
              0);
    EXPECT_EQ(runs.load(), 0);
}

TEST(ParallelTest, AFailingItemStopsTheBatchAndIsThrownHere)
{
    std::atomic<int> runs{0};
    EXPECT_THROW(run_in_parallel(
                     10'000,
                     [&](qsizetype i) {
                         ++runs;
                         if (i == 3)
                             throw std::runtime_error("unreadable");
                         // Items take a moment, as reading a file does: without it the other
                         // worker can finish them all before the throw has even unwound.
                         std::this_thread::sleep_for(200us);
                     },
                     {}, 50ms, 2),
                 std::runtime_error);
    EXPECT_LT(runs.load(), 10'000);
}

#ifdef Q_OS_LINUX
int own_nice()
{
    return getpriority(PRIO_PROCESS, id_t(gettid()));
}

// Background workers step aside for the GUI thread; the thread that started them keeps its
// priority, and so do the workers of a normal batch started after them.
TEST(ParallelTest, BackgroundWorkersAloneRunBelowNormalPriority)
{
    const int caller = own_nice();
    if (caller >= 10)
        GTEST_SKIP() << "the tests run at nice " << caller << " already";
    for (const WorkerPriority priority : {WorkerPriority::Background, WorkerPriority::Normal}) {
        std::vector<int> nice(4, -100);
        run_in_parallel(
            qsizetype(nice.size()), [&](qsizetype i) { nice[std::size_t(i)] = own_nice(); }, {}, 50ms, 2,
            priority);
        for (const int worker : nice)
            EXPECT_EQ(worker, priority == WorkerPriority::Background ? 10 : caller);
        EXPECT_EQ(own_nice(), caller);
    }
}
#endif

} // namespace
