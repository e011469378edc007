/*
 * Gives a position that never goes back, reading the pipeline only when a reading is stale, the
 * stream is not moving or the clock stepped back, and counting on from the last reading in
 * between.
 */
#include "audio/running_position.h"

#include <algorithm>

namespace vellora {

qint64 RunningPosition::at(qint64 now_ms, const std::function<qint64()> &read)
{
    const qint64 since = now_ms - read_at_;
    if (!moving_ || since < 0 || since >= READ_EVERY_MS) {
        const qint64 reading = read();
        if (reading < 0) {
            moving_ = false;
            return given_;
        }
        // The stream is taken as moving only when there is an earlier reading and this one is
        // ahead of it, so the first reading after reset never counts on.
        moving_ = reading_ >= 0 && reading > reading_;
        reading_ = reading;
        read_at_ = now_ms;
        given_ = std::max(given_, reading);
        return given_;
    }
    given_ = std::max(given_, reading_ + since);
    return given_;
}

} // namespace vellora
