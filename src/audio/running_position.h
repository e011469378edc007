#pragma once

#include <QtGlobal>

#include <functional>

namespace vellora {

// Where a playing stream stands, without asking the pipeline every time. A reading walks the
// pipeline's elements down to the sink and locks the sound server's stream, and the window asks
// for the position many times a second; while the stream plays, its position moves with the
// clock, so it is read again only every READ_EVERY_MS and counted on from the last reading in
// between. Counting on starts only once two readings show the stream moving, so a stream that has
// not started yet, or waits for data, is never run ahead of. A reading behind what was already
// given (the sink ran dry for a moment) holds the position until the stream catches up: what is
// given never goes back. reset() starts again after every stop, seek or change of file.
class RunningPosition
{
public:
    static constexpr qint64 READ_EVERY_MS = 500;

    // `now_ms` comes from a monotonic clock; `read` reads the pipeline in milliseconds, or returns
    // a negative number when it cannot tell (the last position given is kept then).
    qint64 at(qint64 now_ms, const std::function<qint64()> &read);
    void reset() { *this = RunningPosition(); }

private:
    qint64 reading_ = -1; // the last reading, -1 for none
    qint64 read_at_ = 0;  // when it was taken
    bool moving_ = false; // it was ahead of the one before
    qint64 given_ = -1;   // the last position given
};

} // namespace vellora
