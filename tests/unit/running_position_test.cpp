#include "audio/running_position.h"

#include <gtest/gtest.h>

#include <vector>

using vellora::RunningPosition;

namespace {

// A pipeline whose position the test sets, counting how often it is read.
struct Pipeline
{
    qint64 position = 0;
    int reads = 0;
    qint64 read()
    {
        ++reads;
        return position;
    }
};

struct Step
{
    qint64 now;      // the clock when asked
    qint64 pipeline; // where the pipeline stands then
    qint64 given;    // the position expected
    bool read;       // whether the pipeline is to be read for it
};

void run(RunningPosition &running, Pipeline &pipeline, const std::vector<Step> &steps)
{
    for (const Step &step : steps) {
        pipeline.position = step.pipeline;
        const int reads = pipeline.reads;
        EXPECT_EQ(running.at(step.now, [&] { return pipeline.read(); }), step.given) << "at " << step.now;
        EXPECT_EQ(pipeline.reads > reads, step.read) << "at " << step.now;
    }
}

} // namespace

TEST(RunningPositionTest, CountsOnOnlyWhileTheStreamMovesAndReadsItAgainInTime)
{
    RunningPosition running;
    Pipeline pipeline;
    run(running, pipeline,
        {
            {0, 5000, 5000, true},   // not yet known to move: read
            {100, 5000, 5000, true}, // standing (the sink has not started): read again, not run ahead
            {200, 5090, 5090, true}, // moving now: counted on from here
            {300, 5190, 5190, false},
            {699, 5589, 5589, false},
            {700, 5585, 5589, true}, // read again; the clock ran 4 ms ahead, so it stands a moment
            {800, 5685, 5685, false},
            {1200, 6090, 6090, true},
        });
}

TEST(RunningPositionTest, HoldsWhereTheSinkRanDryUntilTheStreamCatchesUp)
{
    RunningPosition running;
    Pipeline pipeline;
    run(running, pipeline,
        {
            {0, 1000, 1000, true},
            {100, 1100, 1100, true},
            {500, 1100, 1500, false}, // the sink stopped at 1100, unseen until the next reading
            {600, 1150, 1500, true},  // behind what was given: held, never moved back
            {900, 1450, 1500, false},
            {1000, 1550, 1550, false}, // caught up, and counting on
            {1100, 1650, 1650, true},
            {1599, 1650, 2149, false}, // ran dry again at 1650
            {1600, 1650, 2149, true},  // standing: held, and read at each ask until it moves
            {1700, 1650, 2149, true},
        });
}

TEST(RunningPositionTest, AFailedReadingKeepsTheLastPositionAndAResetStartsAfresh)
{
    RunningPosition running;
    Pipeline pipeline;
    run(running, pipeline, {{0, 3000, 3000, true}, {100, 3100, 3100, true}, {700, -1, 3100, true}});
    running.reset(); // a seek back
    run(running, pipeline, {{800, 200, 200, true}, {900, 300, 300, true}, {1000, 300, 400, false}});
}
