// The exclusive player's decoder thread: reads the file ahead of playback into the ring, and at the
// end of the material hands over to the queued file or marks the end of the stream.
#include "audio/exclusive_stream_state.h"

#include <algorithm>
#include <chrono>

namespace vellora::exclusive_detail {

namespace {

// How often the decoder looks whether there is room in the ring; the ring holds far more.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(10);

sf_count_t read_frames(SNDFILE *file, ReadType type, void *into, sf_count_t frames)
{
    switch (type) {
    case ReadType::Int16:
        return sf_readf_short(file, static_cast<short *>(into), frames);
    case ReadType::Int32:
        return sf_readf_int(file, static_cast<int *>(into), frames);
    case ReadType::Float32:
        break;
    }
    return sf_readf_float(file, static_cast<float *>(into), frames);
}

// Reads one piece into the free part of the ring; the frames read (0 when full or ended).
int64_t decode_some(StreamState &state)
{
    if (state.decode_ended || !state.decode_file)
        return 0;
    const int64_t written = state.written.load(std::memory_order_relaxed);
    const int64_t room = state.ring_frames - (written - state.consumed.load(std::memory_order_acquire));
    if (room <= 0)
        return 0;
    const int64_t available = state.decode_end - state.decode_position;
    if (available <= 0) {
        state.decode_ended = true;
        return 0;
    }
    const int64_t start = written % state.ring_frames;
    const int64_t asked =
        std::min({room, available, state.ring_frames - start, int64_t{StreamState::CHUNK_FRAMES}});
    unsigned char *into = state.ring.data() + static_cast<std::size_t>(start) *
                                                  static_cast<std::size_t>(state.channels) *
                                                  state.sample_bytes;
    const int64_t got =
        std::max<sf_count_t>(read_frames(state.decode_file.get(), state.read_type, into, asked), 0);
    // The gain goes in here, ahead of the callback, which only packs what it finds.
    apply_gain(into, state.read_type,
               static_cast<std::size_t>(got) * static_cast<std::size_t>(state.channels), state.stream_type,
               state.gain.load(std::memory_order_relaxed), state.dither);
    state.decode_position += got;
    state.written.store(written + got, std::memory_order_release);
    // A short read: the file ended before its stated length, or it could not be decoded further.
    if (got < asked) {
        state.decode_ended = true;
        if (sf_error(state.decode_file.get()) != SF_ERR_NO_ERROR)
            state.decode_error = sf_strerror(state.decode_file.get());
    }
    return got;
}

// The material is exhausted. Once playback comes close to its end (so that a file queued late still
// joins), the queued file takes over, unless a range is being played; otherwise the stream ends
// there. False when it is too early to decide.
bool settle_end(StreamState &state)
{
    const int64_t written = state.written.load(std::memory_order_relaxed);
    const int64_t ahead = written - state.consumed.load(std::memory_order_acquire);
    if (ahead > state.ring_frames / 3 || !state.boundaries.has_room())
        return false;
    if (!state.decode_error.empty()) {
        // A damaged file is not its end: the stream stops there with the error.
        state.boundaries.push({Boundary::Kind::Failed, written, nullptr});
        state.decode_finished = true;
        return true;
    }
    if (!state.decode_range_active) {
        SoundFile file;
        SourceRecordOwner record;
        {
            const std::lock_guard lock(state.queue_lock);
            file = std::move(state.queued_file);
            record = std::move(state.queued_record);
            if (file && record)
                state.taken = record.get();
        }
        if (file && record) {
            state.gain.store(record->gain, std::memory_order_relaxed);
            state.decode_end = record->probe.frames;
            // The boundary owns the record until the callback makes it the current one.
            state.boundaries.push({Boundary::Kind::Switch, written, record.release()});
            state.decode_file = std::move(file); // the file read to its end is closed
            state.decode_position = 0;
            state.decode_range_active = false;
            state.decode_ended = false;
            return true;
        }
        // A file queued without its record (or the reverse) is closed as the owners go.
    }
    state.boundaries.push({Boundary::Kind::End, written, nullptr});
    state.decode_finished = true;
    return true;
}

} // namespace

void prefill(StreamState &state)
{
    while (decode_some(state) > 0) {
    }
}

void decode_loop(std::stop_token stop, StreamState &state)
{
    while (!stop.stop_requested() && !state.decode_finished) {
        while (!stop.stop_requested() && decode_some(state) > 0) {
        }
        if (state.decode_ended && settle_end(state))
            continue;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

} // namespace vellora::exclusive_detail
