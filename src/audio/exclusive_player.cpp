/*
 * Plays audio files in exclusive mode through PortAudio for the GUI thread, sharing one
 * StreamState with the audio callback and the decoder thread. set_source probes a file and stores
 * its record; play opens a stream in the first sample type the device accepts, prefills the ring,
 * starts the decoder thread and the event timer, then starts the stream. Seeks, range changes and
 * device changes close the stream and reopen it at a frame position kept in the shared state. A
 * second file can be queued for gapless continuation. The audio thread reports switches and stream
 * ends as events, and drain_events turns them into Qt signals. close_stream joins the decoder
 * before any state it uses is reset.
 */
#include "audio/exclusive_player.h"

#include "audio/exclusive_host.h"
#include "audio/exclusive_stream_state.h"
#include "audio/output_texts.h"
#include "audio/portaudio_session.h"
#include "core/i18n.h"

#include <algorithm>
#include <cstring>

namespace vellora {

using namespace Qt::StringLiterals;
using exclusive_detail::SourceRecord;
using exclusive_detail::SourceRecordOwner;
using exclusive_detail::StreamEvent;
using exclusive_detail::StreamState;

namespace {

// Float32, and any value outside the listed cases, maps to paFloat32.
PaSampleFormat portaudio_format(SampleType type)
{
    switch (type) {
    case SampleType::Int16:
        return paInt16;
    case SampleType::Int24:
        return paInt24;
    case SampleType::Int32:
        return paInt32;
    case SampleType::Float32:
        break;
    }
    return paFloat32;
}

QString portaudio_text(int error)
{
    return QString::fromUtf8(Pa_GetErrorText(error));
}

// Names the PortAudio status flags the callback collected. It gives an empty string when none is
// set, and drain_events then adds no detail. Both input flags share one phrase.
QString status_text(unsigned long flags)
{
    QStringList parts;
    if (flags & paOutputUnderflow)
        parts << u"output underflow"_s;
    if (flags & paOutputOverflow)
        parts << u"output overflow"_s;
    if (flags & paPrimingOutput)
        parts << u"priming output"_s;
    if (flags & (paInputUnderflow | paInputOverflow))
        parts << u"input over- or underflow"_s;
    return parts.join(u", "_s);
}

// Puts the next file in the queue (or empties it): swapped under the lock the decoder takes, and
// what was queued before is closed outside it.
void replace_queued_source(StreamState &state, SoundFile file, SourceRecordOwner record)
{
    {
        // Swapped rather than assigned, so that the previous file and record end up in the
        // parameters and are destroyed after the lock is released.
        const std::lock_guard lock(state.queue_lock);
        std::swap(state.queued_file, file);
        std::swap(state.queued_record, record);
    }
    // What was queued before goes with `file` and `record` here, outside the lock.
}

} // namespace

QString player_state_name(PlayerState state)
{
    switch (state) {
    case PlayerState::Playing:
        return QStringLiteral("playing");
    case PlayerState::Paused:
        return QStringLiteral("paused");
    case PlayerState::Stopped:
        break;
    }
    return QStringLiteral("stopped");
}

ExclusivePlayer::ExclusivePlayer(QObject *parent)
    : QObject(parent), shared_(std::make_unique<exclusive_detail::StreamState>())
{
    // Position updates every 100 ms while playing.
    _position_timer.setInterval(100);
    connect(&_position_timer, &QTimer::timeout, this, &ExclusivePlayer::emit_position);
    // Events of the audio thread are picked up this often while a stream is open.
    event_timer_.setInterval(15);
    connect(&event_timer_, &QTimer::timeout, this, &ExclusivePlayer::drain_events);
    // drain_events emits _streamFinished on the GUI thread; this slot then closes the stream and
    // reports the end.
    connect(this, &ExclusivePlayer::_streamFinished, this, &ExclusivePlayer::_on_stream_finished);
}

ExclusivePlayer::~ExclusivePlayer()
{
    // Blocks this object's signals so that closing the stream during destruction emits nothing.
    const QSignalBlocker blocker(this);
    close_stream();
    // The current record is taken out of the shared state and freed when `last` goes, after the
    // stream and decoder are gone.
    const SourceRecordOwner last(shared_->record.exchange(nullptr));
}

int ExclusivePlayer::query_format_support(const FormatQuery &query)
{
    // PortAudio must be initialised before a device can be queried; its error code is returned as
    // is.
    const PaError ready = portaudio_session::ensure();
    if (ready != paNoError)
        return ready;
    const PaDeviceInfo *device = Pa_GetDeviceInfo(query.device);
    if (!device)
        return paInvalidDevice;
    const exclusive_host::StreamInfo host_info;
    PaStreamParameters parameters{};
    parameters.device = query.device;
    parameters.channelCount = query.channels;
    parameters.sampleFormat = portaudio_format(query.type);
    // The same latency open_stream asks for, so the answer matches the stream that would be
    // opened.
    parameters.suggestedLatency = device->defaultHighOutputLatency;
    parameters.hostApiSpecificStreamInfo = host_info.get();
    // paNoError when the format is supported, otherwise PortAudio's error code; open_stream
    // compares against paNoError.
    return Pa_IsFormatSupported(nullptr, &parameters, query.sample_rate);
}

void ExclusivePlayer::set_format_support_query(FormatSupportQuery query)
{
    // When set, open_stream asks this function instead of query_format_support.
    format_query_ = std::move(query);
}

void ExclusivePlayer::set_callback_observer(StreamCallbackObserver *observer)
{
    shared_->observer.store(observer);
}

QString ExclusivePlayer::path() const
{
    // unprobed_path_ covers the time set_source holds no record. When probe_audio throws, it keeps
    // the path of the file that failed.
    const SourceRecord *record = shared_->record.load(std::memory_order_acquire);
    return record ? record->path : unprobed_path_;
}

std::optional<AudioProbe> ExclusivePlayer::probe() const
{
    const SourceRecord *record = shared_->record.load(std::memory_order_acquire);
    if (!record)
        return std::nullopt;
    return record->probe;
}

QString ExclusivePlayer::active_stream_dtype() const
{
    return shared_->record.load(std::memory_order_acquire) ? sample_type_name(active_type_) : QString();
}

// Empty until open_stream has negotiated a type. When the active type equals the preferred one,
// PCM subtypes count as native and others as decoded. Otherwise the note names the preferred type,
// an arrow, then the active type.
QString ExclusivePlayer::conversion_note() const
{
    const SourceRecord *record = shared_->record.load(std::memory_order_acquire);
    if (!record || !negotiated_)
        return {};
    const SampleType preferred = record->probe.preferred_type();
    if (active_type_ == preferred) {
        if (record->probe.subtype.toUpper().startsWith(u"PCM_"))
            return vellora::tr("Native", "ネイティブ");
        return vellora::tr("Decoded output", "デコード出力");
    }
    const QString change =
        sample_type_short_label(preferred) + QChar(0x2192) + sample_type_short_label(active_type_);
    return vellora::tr(QString(u"Converted "_s + change), QString(u"変換 "_s + change));
}

void ExclusivePlayer::set_device(std::optional<int> index)
{
    // The same device is a no-op. While playing, pause closes the stream without resetting the
    // position, so play reopens at the same frame on the new device.
    if (index == device_index_)
        return;
    if (state_ == PlayerState::Playing) {
        pause();
        device_index_ = index;
        play();
        return;
    }
    device_index_ = index;
}

AudioProbe ExclusivePlayer::set_source(const QString &path)
{
    // Stopped first so the callback no longer reads the old record; `previous` frees it at the end
    // of this method.
    stop();
    const SourceRecordOwner previous(shared_->record.exchange(nullptr));
    unprobed_path_ = path;
    // If this throws, no record is stored and unprobed_path_ keeps the path.
    const AudioProbe probe = probe_audio(path);
    auto record = std::make_unique<SourceRecord>(SourceRecord{path, probe, probe.read_type()});
    shared_->record.store(record.release(), std::memory_order_release);
    unprobed_path_.clear();
    active_type_ = probe.preferred_type();
    negotiated_ = false;
    shared_->position.store(0);
    shared_->range_start.store(0);
    shared_->range_end.store(0);
    shared_->range_active.store(false);
    Q_EMIT durationChanged(probe.duration_ms());
    Q_EMIT positionChanged(0);
    return probe;
}

void ExclusivePlayer::play()
{
    const SourceRecord *record = shared_->record.load(std::memory_order_acquire);
    if (path().isEmpty() || !record)
        return;
    if (!device_index_)
        throw ExclusivePlaybackError(output_text::no_device_selected());
    if (state_ == PlayerState::Playing)
        return;
    // A position at or past the end restarts the file from the beginning.
    if (shared_->position.load() >= record->probe.frames)
        shared_->position.store(0);
    // Opened before the state changes, so a rejected format leaves the player's state as it was.
    open_stream();
    set_state(PlayerState::Playing);
    _position_timer.start();
    // On failure start_stream stops the timer and sets Stopped itself before it throws.
    start_stream();
}

void ExclusivePlayer::pause()
{
    if (state_ != PlayerState::Playing)
        return;
    close_stream();
    set_state(PlayerState::Paused);
    _position_timer.stop();
    emit_position();
}

void ExclusivePlayer::stop()
{
    // TakeBack restores the record of the file the window shows before the position is reset.
    close_stream(PendingSwitch::TakeBack);
    {
        // Cleared under the lock, so latest_visualizer_samples returns an empty block from now on.
        const std::lock_guard lock(shared_->visualizer_lock);
        shared_->visualizer_frames = 0;
        shared_->visualizer_channels = 1;
    }
    shared_->position.store(0);
    // stateChanged is emitted only on an actual change, unlike set_state.
    const bool was_stopped = state_ == PlayerState::Stopped;
    state_ = PlayerState::Stopped;
    _position_timer.stop();
    Q_EMIT positionChanged(0);
    if (!was_stopped)
        Q_EMIT stateChanged(state_);
}

void ExclusivePlayer::set_position(qint64 ms)
{
    if (!shared_->record.load(std::memory_order_acquire))
        return;
    // The record is read once the stream is closed: until then the callback may replace it.
    const bool was_playing = close_stream_if_playing();
    const SourceRecord *record = shared_->record.load(std::memory_order_acquire);
    // The end is the range end when one is set (positive), otherwise the file's length; the start
    // never exceeds it.
    const qint64 end = shared_->range_end.load() > 0 ? shared_->range_end.load() : record->probe.frames;
    const qint64 start = std::min<qint64>(shared_->range_start.load(), end);
    // Milliseconds to frames, truncating: 1500 ms at 44100 Hz gives 66150.
    const qint64 frame = ms * record->probe.sample_rate / 1000;
    continue_at(std::clamp(frame, start, end), was_playing);
}

void ExclusivePlayer::set_playback_range(qint64 start_ms, qint64 end_ms)
{
    if (!shared_->record.load(std::memory_order_acquire))
        return;
    const bool was_playing = close_stream_if_playing();
    const SourceRecord *record = shared_->record.load(std::memory_order_acquire);
    const qint64 rate = record->probe.sample_rate;
    const qint64 frames = record->probe.frames;
    // A negative start counts as 0, and an end of 0 or less means the end of the file. At 44100
    // Hz, 1000 to 3000 ms gives frames 44100 to 132300.
    const qint64 start = std::min(std::max<qint64>(0, start_ms) * rate / 1000, frames);
    const qint64 end = end_ms > 0 ? std::clamp(end_ms * rate / 1000, start, frames) : frames;
    shared_->range_start.store(start);
    shared_->range_end.store(end);
    // Active only when the range is narrower than the file; the decoder then ends there instead of
    // taking a queued file.
    shared_->range_active.store(start > 0 || end < frames);
    continue_at(start, was_playing);
}

bool ExclusivePlayer::close_stream_if_playing()
{
    if (state_ != PlayerState::Playing)
        return false;
    // A new place is chosen in the file the window shows, even when the stream has just run on
    // into the next one.
    close_stream(PendingSwitch::TakeBack);
    return true;
}

void ExclusivePlayer::continue_at(qint64 frame, bool reopen)
{
    // Stored before reopening, because open_stream seeks the new file handle to this frame.
    shared_->position.store(frame);
    emit_position();
    if (reopen) {
        open_stream();
        start_stream();
    }
}

qint64 ExclusivePlayer::position() const
{
    return frames_to_ms(shared_->position.load(std::memory_order_relaxed));
}

qint64 ExclusivePlayer::duration() const
{
    const SourceRecord *record = shared_->record.load(std::memory_order_acquire);
    return record ? record->probe.duration_ms() : 0;
}

int ExclusivePlayer::sample_rate() const
{
    const SourceRecord *record = shared_->record.load(std::memory_order_acquire);
    return record ? record->probe.sample_rate : 0;
}

QString ExclusivePlayer::output_format_text() const
{
    const SourceRecord *record = shared_->record.load(std::memory_order_acquire);
    return record ? record->probe.format_text(active_type_) : QString(QChar(0x2014));
}

SampleBlock ExclusivePlayer::latest_visualizer_samples() const
{
    int frames = 0, channels = 1;
    ReadType type = ReadType::Int16;
    {
        // Only a copy into storage sized when the stream opened, so the lock is short.
        const std::lock_guard lock(shared_->visualizer_lock);
        frames = shared_->visualizer_frames;
        channels = shared_->visualizer_channels;
        type = shared_->visualizer_type;
        // Sample width follows the read type: 2 bytes for Int16, 4 otherwise. A block larger than
        // the copy buffer is dropped as empty.
        const std::size_t bytes = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) *
                                  (type == ReadType::Int16 ? 2 : 4);
        if (bytes > visualizer_copy_.size())
            frames = 0;
        else if (bytes > 0)
            std::memcpy(visualizer_copy_.data(), shared_->visualizer_bytes.data(), bytes);
    }
    if (frames <= 0)
        return SampleBlock{0, 1, std::vector<int16_t>{}};
    SampleBlock block;
    block.frames = frames;
    block.channels = channels;
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    // The argument's type only selects the element type of the vector copied out.
    auto fill = [&](auto sample) {
        using Sample = decltype(sample);
        std::vector<Sample> samples(count);
        std::memcpy(samples.data(), visualizer_copy_.data(), count * sizeof(Sample));
        block.samples = std::move(samples);
    };
    switch (type) {
    case ReadType::Int16:
        fill(int16_t{});
        break;
    case ReadType::Int32:
        fill(int32_t{});
        break;
    case ReadType::Float32:
        fill(float{});
        break;
    }
    return block;
}

void ExclusivePlayer::set_gain(float linear)
{
    // The decoder applies the gain as it fills the ring. Frames already decoded, about three
    // quarters of a second or more, play at the old gain.
    shared_->gain.store(linear, std::memory_order_relaxed);
}

float ExclusivePlayer::gain() const
{
    return shared_->gain.load(std::memory_order_relaxed);
}

bool ExclusivePlayer::queue_source(const QString &path, float gain)
{
    const SourceRecord *current = shared_->record.load(std::memory_order_acquire);
    // Queuing needs a playing stream and a current record; otherwise any queued successor is
    // dropped.
    if (state_ != PlayerState::Playing || !shared_->stream || !current) {
        clear_queued_source();
        return false;
    }
    AudioProbe next;
    try {
        next = probe_audio(path);
    } catch (const ExclusivePlaybackError &) {
        clear_queued_source();
        return false;
    }
    // The open stream keeps its format, so a continuation must match rate, channels and preferred
    // type; a 48 kHz file after a 44.1 kHz one is refused.
    if (next.sample_rate != current->probe.sample_rate || next.channels != current->probe.channels ||
        next.preferred_type() != current->probe.preferred_type()) {
        clear_queued_source();
        return false;
    }
    SF_INFO info{};
    // A separate handle from the probe's: this one is what the decoder reads.
    SoundFile file = exclusive_host::open_sound_file(next.path, &info);
    if (!file) {
        clear_queued_source();
        return false;
    }
    change_successor(std::move(file),
                     std::make_unique<SourceRecord>(SourceRecord{path, next, next.read_type(), gain}));
    return true;
}

void ExclusivePlayer::clear_queued_source()
{
    change_successor({}, {});
}

void ExclusivePlayer::change_successor(SoundFile file, SourceRecordOwner record)
{
    StreamState &state = *shared_;
    // Whatever is not queued in the end is closed as these go, outside the lock.
    SoundFile queued_file;
    SourceRecordOwner queued_record;
    bool restart = false;
    {
        // Decided under the lock the decoder takes the queued file with, so that it cannot take
        // the one being replaced in between.
        const std::lock_guard lock(state.queue_lock);
        // If the decoder has taken nothing, the new file replaces the queue. If it has taken this
        // same path, the queue is emptied and left so. If it has taken a different file, the
        // stream must restart.
        if (!state.taken || (record && state.taken->path == record->path)) {
            queued_file = std::move(state.queued_file);
            queued_record = std::move(state.queued_record);
            // When the decoder reads this very file after the current one already, nothing
            // changes, and it must not be queued a second time.
            if (!state.taken) {
                state.queued_file = std::move(file);
                state.queued_record = std::move(record);
            }
        } else {
            restart = true;
        }
    }
    // Outside the lock, because close_stream joins the decoder, which takes queue_lock.
    if (restart)
        restart_with_successor(std::move(file), std::move(record));
}

bool ExclusivePlayer::stream_open() const
{
    return state_ == PlayerState::Playing && shared_->stream;
}

QString ExclusivePlayer::successor_path() const
{
    const std::lock_guard lock(shared_->queue_lock);
    if (shared_->queued_record)
        return shared_->queued_record->path;
    // Once the decoder takes the queued record, the queue is empty and `taken` names it until
    // drain_events sees the switch.
    return shared_->taken ? shared_->taken->path : QString();
}

void ExclusivePlayer::restart_with_successor(SoundFile file, SourceRecordOwner record)
{
    // Where the stream stands (or, when it ran on into the taken file already, the end of the file
    // the window still shows); frames handed to the device but not heard yet are dropped, as at a
    // seek.
    close_stream(PendingSwitch::TakeBack);
    // Queued after close_stream, which empties the queue; open_stream then leaves it in place.
    replace_queued_source(*shared_, std::move(file), std::move(record));
    try {
        open_stream();
        start_stream();
    } catch (const ExclusivePlaybackError &error) {
        // queue_source never raises; a stream that cannot be opened again fails as one that
        // stopped during play.
        QMetaObject::invokeMethod(
            this, [this, message = error.message()] { Q_EMIT errorOccurred(message); }, Qt::QueuedConnection);
    }
}

void ExclusivePlayer::open_stream()
{
    // A file queued while no stream ran (a restart for a late change) stays queued.
    if (shared_->stream)
        close_stream();
    const SourceRecord *record = shared_->record.load(std::memory_order_acquire);
    const AudioProbe &probe = record->probe;
    auto rejected = [&](const QString &error) {
        const QString format = probe.format_text();
        return ExclusivePlaybackError(
            vellora::tr(QString(u"The DAC rejected exclusive output in "_s + format + u": "_s + error),
                        QString(u"DACが "_s + format + u" の排他出力を受け付けません: "_s + error)));
    };
    // -1 without a device, though play refuses earlier in that case.
    const int device = device_index_.value_or(-1);

    // The first candidate format the device accepts.
    const PaError ready = portaudio_session::ensure();
    if (ready != paNoError)
        throw rejected(portaudio_text(ready));
    // Candidates are tried in order, starting from the probe's preferred stream type.
    const QStringList candidates = stream_dtype_candidates(probe.stream_dtype);
    std::optional<SampleType> chosen;
    QString last_refusal;
    for (const QString &name : candidates) {
        const SampleType type = sample_type_from_name(name).value_or(SampleType::Float32);
        const FormatQuery query{device, probe.channels, probe.sample_rate, type};
        const int answer = format_query_ ? format_query_(query) : query_format_support(query);
        if (answer == paNoError) {
            chosen = type;
            break;
        }
        // Only the last refusal reaches the error message.
        last_refusal = name + u": "_s + portaudio_text(answer);
    }
    if (!chosen) {
        const QString attempted = candidates.join(u", "_s);
        const QString rate = khz_figure(probe.sample_rate);
        throw rejected(vellora::tr(QString(u"The DAC rejected all attempted formats ("_s + attempted +
                                           u") at "_s + rate + u" kHz. "_s + last_refusal),
                                   QString(rate + u" kHzで試した形式（"_s + attempted +
                                           u"）をDACが受理しません。"_s + last_refusal)));
    }
    // Set only once the device has accepted a format.
    active_type_ = *chosen;
    negotiated_ = true;

    SF_INFO info{};
    SoundFile file = exclusive_host::open_sound_file(probe.path, &info);
    // With a null handle libsndfile reports the error of the last failed open.
    if (!file)
        throw rejected(QString::fromUtf8(sf_strerror(nullptr)));
    const qint64 position = shared_->position.load();
    // Seeks to the shared frame position so the stream continues where set_position or pause left
    // it.
    if (position > 0 && sf_seek(file.get(), position, SEEK_SET) < 0)
        throw rejected(QString::fromUtf8(sf_strerror(file.get())));

    exclusive_detail::StreamState &state = *shared_;
    using exclusive_detail::StreamState;
    state.end_reached.store(false);
    state.decode_failed.store(false);
    state.no_source.store(false);
    state.status_flags.store(0);
    state.decode_error.clear();
    state.stream_type = active_type_;
    state.read_type = record->read_type;
    state.channels = probe.channels;
    // The ring holds samples in the read type (2 or 4 bytes); the device gets out_frame_bytes per
    // frame in the active type.
    state.sample_bytes = record->read_type == ReadType::Int16 ? 2 : 4;
    state.out_frame_bytes = static_cast<std::size_t>(probe.channels) * sample_type_bytes(active_type_);
    const std::size_t frame_bytes = static_cast<std::size_t>(probe.channels) * state.sample_bytes;
    // Three quarters of a second of decoded frames ahead of playback.
    state.ring_frames = std::max<int64_t>(probe.sample_rate * 3 / 4, 8 * StreamState::CHUNK_FRAMES);
    state.ring.assign(static_cast<std::size_t>(state.ring_frames) * frame_bytes, 0);
    // Both counters restart with the new ring; their difference is how many decoded frames wait in
    // it.
    state.written.store(0);
    state.consumed.store(0);
    {
        // Never shrunk, so that the block kept from an earlier stream stays readable.
        const std::lock_guard lock(state.visualizer_lock);
        const std::size_t bytes = StreamState::VISUALIZER_FRAMES * frame_bytes;
        if (state.visualizer_bytes.size() < bytes)
            state.visualizer_bytes.resize(bytes);
        // The copy buffer matches the shared one, so the size check in latest_visualizer_samples
        // passes.
        visualizer_copy_.resize(state.visualizer_bytes.size());
    }
    state.decode_file = std::move(file);
    state.decode_position = position;
    // decode_end is the range end when set, else the file length.
    state.decode_end = state.range_end.load() > 0 ? state.range_end.load() : probe.frames;
    state.decode_range_active = state.range_active.load();
    state.decode_ended = false;
    state.decode_finished = false;
    // Filled before the stream exists, so the first callback finds frames instead of silence.
    exclusive_detail::prefill(state);
    // A new generation makes drain_events ignore end reports from earlier streams.
    ++state.generation;

    const PaDeviceInfo *device_info = Pa_GetDeviceInfo(device);
    PaError error = device_info ? paNoError : paInvalidDevice;
    if (error == paNoError) {
        const exclusive_host::StreamInfo host_info;
        PaStreamParameters parameters{};
        parameters.device = device;
        parameters.channelCount = probe.channels;
        parameters.sampleFormat = portaudio_format(active_type_);
        parameters.suggestedLatency = device_info->defaultHighOutputLatency;
        parameters.hostApiSpecificStreamInfo = host_info.get();
        // paClipOff and paDitherOff leave the packed samples as they are; the gain and dither are
        // applied in the decoder.
        error = Pa_OpenStream(&state.stream, nullptr, &parameters, probe.sample_rate,
                              paFramesPerBufferUnspecified, paClipOff | paDitherOff,
                              exclusive_detail::stream_callback, &state);
    }
    if (error == paNoError)
        error = Pa_SetStreamFinishedCallback(state.stream, exclusive_detail::stream_finished);
    // On failure the decoder has not started yet, so only the stream and the file need releasing.
    if (error != paNoError) {
        if (state.stream) {
            Pa_CloseStream(state.stream);
            state.stream = nullptr;
        }
        state.decode_file.reset();
        throw rejected(portaudio_text(error));
    }
    portaudio_session::stream_opened();
    // The decoder starts only after the stream opened and before it starts, so it refills the ring
    // as the first callbacks drain it.
    state.decoder = std::jthread(exclusive_detail::decode_loop, std::ref(state));
    event_timer_.start();
}

void ExclusivePlayer::start_stream()
{
    const PaError error = Pa_StartStream(shared_->stream);
    if (error == paNoError)
        return;
    // Closed and marked Stopped before throwing, so the player is left with no stream.
    close_stream();
    _position_timer.stop();
    set_state(PlayerState::Stopped);
    throw ExclusivePlaybackError(output_text::could_not_start() + portaudio_text(error));
}

void ExclusivePlayer::close_stream(PendingSwitch pending)
{
    exclusive_detail::StreamState &state = *shared_;
    // While set, the finished callback posts no event, so a stream the player closes is not
    // reported as ended.
    state.closing.store(true, std::memory_order_release);
    state.end_reached.store(false);
    state.decode_failed.store(false);
    state.no_source.store(false);
    state.status_flags.store(0);
    if (PaStream *stream = std::exchange(state.stream, nullptr)) {
        // A running stream is aborted, so frames still buffered in the device are dropped rather
        // than played out.
        if (Pa_IsStreamStopped(stream) == 0)
            Pa_AbortStream(stream);
        Pa_CloseStream(stream);
        portaudio_session::stream_closed();
    }
    // Joined before decode_file, boundaries and the queue are touched, since the decoder uses all
    // three.
    if (state.decoder.joinable()) {
        state.decoder.request_stop();
        state.decoder.join();
    }
    state.decode_file.reset();
    // Files the decoder had taken over but the stream never reached.
    exclusive_detail::Boundary boundary;
    // Each boundary owns its record until the callback consumes it; unreached ones are freed here.
    while (state.boundaries.pop(boundary))
        const SourceRecordOwner unreached(boundary.record);
    replace_queued_source(state, {}, {});
    {
        const std::lock_guard lock(state.queue_lock);
        state.taken = nullptr;
    }
    event_timer_.stop();
    state.closing.store(false, std::memory_order_release);
    // Events are drained only after closing is cleared and the stream is gone, so none can arrive
    // in between.
    if (pending == PendingSwitch::TakeBack)
        take_back_switches();
    // Report what the stream did before it was closed (a gapless switch); its end is not reported.
    drain_events();
}

void ExclusivePlayer::take_back_switches()
{
    // The events stand in the order the stream made them; only switches matter here (the end of
    // a stream closed by the player is not reported).
    StreamState &state = *shared_;
    SourceRecordOwner shown;
    StreamEvent event;
    // The first switch's old record is the file the window still shows; records of later switches
    // were never shown and are freed.
    while (state.events.pop(event)) {
        if (event.kind != StreamEvent::Kind::Switched)
            continue;
        if (!shown)
            shown.reset(event.old_record);
        else // a file begun and left again before anything was reported
            const SourceRecordOwner left(event.old_record);
    }
    if (!shown)
        return;
    const int64_t frames = shown->probe.frames;
    // The shown file becomes current again, and the record playback had reached is freed.
    const SourceRecordOwner replaced(state.record.exchange(shown.release(), std::memory_order_acq_rel));
    // The file shown ran to its end: that is where it stands.
    state.position.store(frames);
    state.range_start.store(0);
    state.range_end.store(frames);
    state.range_active.store(false);
}

void ExclusivePlayer::drain_events()
{
    StreamEvent event;
    while (shared_->events.pop(event)) {
        if (event.kind == StreamEvent::Kind::Switched) {
            // Old records are freed here, on the GUI thread, not in the callback.
            const SourceRecordOwner left(event.old_record);
            {
                const std::lock_guard lock(shared_->queue_lock);
                // Cleared once the taken file is playing, so successor_path and change_successor
                // no longer treat it as pending.
                if (shared_->taken == event.new_record)
                    shared_->taken = nullptr;
            }
            const qint64 duration = event.new_record->probe.duration_ms();
            const QString path = event.new_record->path;
            Q_EMIT durationChanged(duration);
            Q_EMIT positionChanged(0);
            Q_EMIT gaplessTransition(path);
            continue;
        }
        // The end of a stream counts only for the stream that is open now: an earlier stream's
        // report, or one of a stream this player closed itself, is dropped.
        if (!shared_->stream || event.generation != shared_->generation)
            continue;
        QString error;
        if (event.decode_failed) {
            const QString detail = QString::fromStdString(shared_->decode_error);
            error = vellora::tr(QString(u"The file could not be decoded to its end: "_s + detail),
                                QString(u"ファイルを最後までデコードできません: "_s + detail));
        } else if (!event.end_reached && !event.no_source) {
            const QString detail = status_text(event.status_flags);
            error = vellora::tr("The audio device stopped the exclusive stream unexpectedly.",
                                "オーディオデバイスが排他ストリームを予期せず停止しました。");
            if (!detail.isEmpty())
                error += u" ("_s + detail + u")"_s;
        }
        Q_EMIT _streamFinished(event.end_reached, error);
    }
}

void ExclusivePlayer::_on_stream_finished(bool end_reached, const QString &error)
{
    _position_timer.stop();
    close_stream();
    set_state(PlayerState::Stopped);
    emit_position();
    // An end of the material gives mediaEnded. An error is reported only when the end was not
    // reached, and a stream that stopped for want of a source emits neither.
    if (!error.isEmpty() && !end_reached)
        Q_EMIT errorOccurred(error);
    else if (end_reached)
        Q_EMIT mediaEnded();
}

void ExclusivePlayer::set_state(PlayerState state)
{
    state_ = state;
    Q_EMIT stateChanged(state_);
}

void ExclusivePlayer::emit_position()
{
    Q_EMIT positionChanged(position());
}

qint64 ExclusivePlayer::frames_to_ms(qint64 frames) const
{
    const int rate = sample_rate();
    // Uses the current record's rate: 88200 frames at 44100 Hz gives 2000 ms, and with no record
    // it gives 0.
    return rate > 0 ? frames * 1000 / rate : 0;
}

} // namespace vellora
