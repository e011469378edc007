#pragma once
// What the exclusive player shares with its decoder thread and its stream callback. Internal to the
// audio library.
//
// Three threads meet here:
// - The GUI thread sets everything up while no stream runs (a stream is closed, and its decoder
//   stopped, before the source, the position or the range change).
// - The decoder thread reads the file with libsndfile, which may allocate and may wait for the
//   disk, into a ring of decoded frames well ahead of playback. At the end of the material it hands
//   over to the queued file (or marks the end) and records where, as a boundary in the ring. It
//   owns the open files while it runs and closes the ones it is done with.
// - The stream callback (PortAudio's audio thread) only copies frames out of the ring, packs them
//   into the stream format and applies the boundaries it reaches: it allocates nothing, waits for
//   nothing but the two short locks, and reports through a preallocated ring of events.
//
// The queued file is handed over under `queue_lock`, the last block for the visualizer under
// `visualizer_lock`; the two are never held together and nothing is closed under either. A record
// the callback stops using goes back to the GUI thread inside a `Switched` event.

#include "audio/audio_probe.h"
#include "audio/exclusive_player.h"
#include "audio/sample_gain.h"
#include "audio/sound_file.h"

#include <portaudio.h>
#include <sndfile.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellora::exclusive_detail {

// The file being played, as one record: replaced as a whole, never changed in place.
struct SourceRecord
{
    QString path;
    AudioProbe probe;
    ReadType read_type = ReadType::Float32;
    float gain = 1.0f; // the linear gain its samples are decoded with
};
// A record owned outside the shared state. Records travel between the threads as plain pointers
// (the callback's queues hold plain values); whoever takes one back takes it into an owner.
using SourceRecordOwner = std::unique_ptr<SourceRecord>;

// A single-producer, single-consumer ring of plain values.
template <typename T, std::size_t N> class SpscQueue
{
public:
    bool has_room() const noexcept
    {
        return head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire) < N;
    }
    bool push(const T &item) noexcept
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) >= N)
            return false;
        items_[head % N] = item;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    const T *front() const noexcept
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        return tail == head_.load(std::memory_order_acquire) ? nullptr : &items_[tail % N];
    }
    bool pop(T &item) noexcept
    {
        const T *first = front();
        if (!first)
            return false;
        item = *first;
        tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<T, N> items_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

// What the callback reports to the GUI thread.
struct StreamEvent
{
    enum class Kind : uint8_t { Switched, Finished };
    Kind kind = Kind::Finished;
    uint32_t generation = 0;
    // Switched: the record no longer played (for the GUI thread to delete) and the one played now.
    SourceRecord *old_record = nullptr;
    const SourceRecord *new_record = nullptr;
    // Finished.
    bool end_reached = false;
    bool decode_failed = false; // the file could not be read to its end (decode_error says why)
    bool no_source = false;
    unsigned long status_flags = 0;
};

// A point in the ring, in frames written since the stream opened, where the material changes: the
// queued file begins, the stream ends, or the file could not be read further.
struct Boundary
{
    enum class Kind : uint8_t { Switch, End, Failed };
    Kind kind = Kind::End;
    int64_t at = 0;
    SourceRecord *record = nullptr; // Switch: the file that begins here
};

struct StreamState
{
    // Frames the decoder reads in one go.
    static constexpr int CHUNK_FRAMES = 4096;
    // Frames of the visualizer's block at most.
    static constexpr int VISUALIZER_FRAMES = 8192;

    // Set up by the GUI thread while no stream runs.
    PaStream *stream = nullptr;
    SampleType stream_type = SampleType::Int16;
    ReadType read_type = ReadType::Int16;
    int channels = 1;
    std::size_t sample_bytes = 2;    // of the read type
    std::size_t out_frame_bytes = 2; // of the stream type
    uint32_t generation = 0;
    std::atomic<StreamCallbackObserver *> observer{nullptr};

    // The ring of decoded frames: `written` and `consumed` count frames since the stream opened.
    std::vector<unsigned char> ring;
    int64_t ring_frames = 0;
    std::atomic<int64_t> written{0};
    std::atomic<int64_t> consumed{0};
    SpscQueue<Boundary, 8> boundaries;

    // The decoder's side: only the decoder thread touches these while it runs.
    std::jthread decoder;
    SoundFile decode_file;
    int64_t decode_position = 0; // next frame of decode_file
    int64_t decode_end = 0;      // where its material ends
    bool decode_range_active = false;
    bool decode_ended = false;    // the material of decode_file is exhausted
    bool decode_finished = false; // the end boundary is written
    DitherNoise dither;
    // The gain the decoder applies to what it reads from now on (1: the file's own samples). Set by
    // the GUI thread at any time; the decoder takes the queued file's own at a handoff.
    std::atomic<float> gain{1.0f};
    // Why a read failed before the material's end; written by the decoder before its Failed
    // boundary, read by the GUI thread after the event that follows it.
    std::string decode_error;

    // Read by the GUI thread while the stream runs; changed by the callback at a switch.
    std::atomic<SourceRecord *> record{nullptr};
    std::atomic<int64_t> position{0};
    std::atomic<int64_t> range_start{0};
    std::atomic<int64_t> range_end{0};
    std::atomic<bool> range_active{false};

    std::atomic<bool> end_reached{false};
    std::atomic<bool> decode_failed{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> no_source{false};
    std::atomic<unsigned long> status_flags{0};

    // The last block handed to the stream, for the visualizer.
    mutable std::mutex visualizer_lock;
    std::vector<unsigned char> visualizer_bytes;
    int visualizer_frames = 0;
    int visualizer_channels = 1;
    ReadType visualizer_type = ReadType::Int16;

    // The next file for a gapless handoff.
    std::mutex queue_lock;
    SoundFile queued_file;
    SourceRecordOwner queued_record;
    // The queued file the decoder has taken over, until the GUI thread has reported its switch
    // (owned by the boundary or by `record`, never deleted through this pointer).
    const SourceRecord *taken = nullptr;

    SpscQueue<StreamEvent, 64> events;
};

// Decodes until the ring is full or the material ends, without deciding what follows (GUI thread,
// before the stream starts).
void prefill(StreamState &state);
// The decoder thread's body.
void decode_loop(std::stop_token stop, StreamState &state);

int stream_callback(const void *input, void *output, unsigned long frames,
                    const PaStreamCallbackTimeInfo *time, PaStreamCallbackFlags status, void *user) noexcept;
void stream_finished(void *user) noexcept;

} // namespace vellora::exclusive_detail
