// The stream callback and the stream-finished callback of the exclusive player. Both run on
// PortAudio's audio thread: no allocation, no Qt, no file access, no lock beyond the visualizer's
// short one.
#include "audio/exclusive_stream_state.h"

#include <algorithm>
#include <cstring>

namespace vellora {

namespace {
thread_local bool t_inside_callback = false;
}

StreamCallbackScope::StreamCallbackScope() noexcept
{
    t_inside_callback = true;
}

StreamCallbackScope::~StreamCallbackScope()
{
    t_inside_callback = false;
}

bool inside_stream_callback() noexcept
{
    return t_inside_callback;
}

namespace exclusive_detail {

namespace {

// Makes the file that begins at this boundary the current one. Its record becomes current at once;
// the old one goes back to the GUI thread with the event that announces the switch.
void switch_at(StreamState &state, const Boundary &boundary) noexcept
{
    StreamEvent event;
    event.kind = StreamEvent::Kind::Switched;
    event.generation = state.generation;
    event.old_record = state.record.exchange(boundary.record, std::memory_order_acq_rel);
    event.new_record = boundary.record;
    state.position.store(0, std::memory_order_relaxed);
    state.range_start.store(0, std::memory_order_relaxed);
    state.range_end.store(boundary.record->probe.frames, std::memory_order_relaxed);
    state.range_active.store(false, std::memory_order_relaxed);
    state.end_reached.store(false, std::memory_order_relaxed);
    state.events.push(event);
}

// Keeps the frames [from, from + frames) of the ring (the whole block handed to the device in one
// callback, in one or two pieces where it wraps) for the visualizer. They are not released to the
// decoder before this copy.
void keep_for_visualizer(StreamState &state, int64_t from, int64_t frames) noexcept
{
    // The GUI thread holds this lock only to copy the block out; if it does right now, this block
    // is skipped rather than waited for.
    std::unique_lock lock(state.visualizer_lock, std::try_to_lock);
    if (!lock.owns_lock() || frames <= 0)
        return;
    const int64_t kept = std::min<int64_t>(frames, StreamState::VISUALIZER_FRAMES);
    from += frames - kept;
    const std::size_t frame_bytes = static_cast<std::size_t>(state.channels) * state.sample_bytes;
    if (static_cast<std::size_t>(kept) * frame_bytes > state.visualizer_bytes.size())
        return;
    for (int64_t done = 0; done < kept;) {
        const int64_t start = (from + done) % state.ring_frames;
        const int64_t count = std::min(kept - done, state.ring_frames - start);
        std::memcpy(state.visualizer_bytes.data() + static_cast<std::size_t>(done) * frame_bytes,
                    state.ring.data() + static_cast<std::size_t>(start) * frame_bytes,
                    static_cast<std::size_t>(count) * frame_bytes);
        done += count;
    }
    state.visualizer_frames = static_cast<int>(kept);
    state.visualizer_channels = state.channels;
    state.visualizer_type = state.read_type;
}

int fill(StreamState &state, unsigned char *out, unsigned long frames, PaStreamCallbackFlags status) noexcept
{
    std::memset(out, 0, frames * state.out_frame_bytes);
    if (!state.record.load(std::memory_order_acquire) || state.ring_frames <= 0) {
        state.no_source.store(true, std::memory_order_relaxed);
        return paAbort;
    }
    auto wanted = static_cast<int64_t>(frames);
    std::size_t offset = 0;
    const int64_t first = state.consumed.load(std::memory_order_relaxed);
    int64_t consumed = first;
    // The frames taken from the ring are given back to the decoder once this callback has kept
    // its block for the visualizer.
    const auto release = [&] {
        keep_for_visualizer(state, first, consumed - first);
        state.consumed.store(consumed, std::memory_order_release);
    };
    const std::size_t frame_bytes = static_cast<std::size_t>(state.channels) * state.sample_bytes;
    while (wanted > 0) {
        const Boundary *boundary = state.boundaries.front();
        if (boundary && boundary->at <= consumed) {
            if (boundary->kind == Boundary::Kind::End) {
                release();
                state.end_reached.store(true, std::memory_order_relaxed);
                return paComplete;
            }
            if (boundary->kind == Boundary::Kind::Failed) {
                release();
                state.decode_failed.store(true, std::memory_order_relaxed);
                return paComplete;
            }
            // The switch must be announced; the GUI thread empties the events long before they
            // could fill up, but if they ever did, the switch waits for the next buffer.
            if (!state.events.has_room())
                break;
            Boundary taken;
            state.boundaries.pop(taken);
            switch_at(state, taken);
            continue;
        }
        int64_t available = state.written.load(std::memory_order_acquire) - consumed;
        if (boundary)
            available = std::min(available, boundary->at - consumed);
        // The decoder is behind (it never should be): the rest of this buffer stays silent.
        if (available <= 0)
            break;
        const int64_t start = consumed % state.ring_frames;
        const int64_t count = std::min({wanted, available, state.ring_frames - start});
        const unsigned char *block = state.ring.data() + static_cast<std::size_t>(start) * frame_bytes;
        pack_samples(block, state.read_type,
                     static_cast<std::size_t>(count) * static_cast<std::size_t>(state.channels),
                     state.stream_type, out + offset);
        offset += static_cast<std::size_t>(count) * state.out_frame_bytes;
        wanted -= count;
        consumed += count;
        state.position.store(state.position.load(std::memory_order_relaxed) + count,
                             std::memory_order_relaxed);
    }
    release();
    if (status != 0)
        state.status_flags.fetch_or(status, std::memory_order_relaxed);
    return paContinue;
}

} // namespace

int stream_callback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                    PaStreamCallbackFlags status, void *user) noexcept
{
    const StreamCallbackScope scope;
    auto &state = *static_cast<StreamState *>(user);
    StreamCallbackObserver *observer = state.observer.load(std::memory_order_relaxed);
    const auto started =
        observer ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    const int result = fill(state, static_cast<unsigned char *>(output), frames, status);
    if (observer)
        observer->callback_done(std::chrono::steady_clock::now() - started, frames);
    return result;
}

void stream_finished(void *user) noexcept
{
    const StreamCallbackScope scope;
    auto &state = *static_cast<StreamState *>(user);
    // The player closed the stream itself: nothing to report.
    if (state.closing.load(std::memory_order_acquire))
        return;
    StreamEvent event;
    event.kind = StreamEvent::Kind::Finished;
    event.generation = state.generation;
    event.end_reached = state.end_reached.load(std::memory_order_relaxed);
    event.decode_failed = state.decode_failed.load(std::memory_order_relaxed);
    event.no_source = state.no_source.load(std::memory_order_relaxed);
    event.status_flags = state.status_flags.load(std::memory_order_relaxed);
    state.events.push(event);
}

} // namespace exclusive_detail
} // namespace vellora
