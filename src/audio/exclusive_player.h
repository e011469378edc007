#pragma once
// The exclusive-mode player: one file at a time through an exclusive output stream at the file's own
// rate, channel count and (when the device takes it) sample format, with a playback range for CUE
// tracks and a gapless handoff to a queued file of the same format inside the running stream.
//
// The player lives on the GUI thread. While a stream is open, a decoder thread of its own reads the
// file ahead of playback (libsndfile may allocate and may wait for the disk) and the stream callback
// on PortAudio's audio thread only copies decoded frames out, packs them and hands them over: it
// allocates nothing, touches no file and never touches Qt. What it has to report (a gapless
// switch, the end of the stream) goes into a preallocated queue of events that the GUI thread
// drains, emitting the signals there in the order the events happened.

#include "audio/audio_probe.h"
#include "audio/sound_file.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

namespace exclusive_detail {
struct StreamState;
struct SourceRecord;
} // namespace exclusive_detail

// Marks the calling thread as running the stream callback while it exists. The callback opens one
// around its body; inside_stream_callback() lets a test's allocation hook count what the callback
// allocates.
class StreamCallbackScope
{
public:
    StreamCallbackScope() noexcept;
    ~StreamCallbackScope();
    StreamCallbackScope(const StreamCallbackScope &) = delete;
    StreamCallbackScope &operator=(const StreamCallbackScope &) = delete;
};
bool inside_stream_callback() noexcept;

// Told, on the audio thread, how long each callback took and how many frames it was asked for.
// It must not allocate or block.
class StreamCallbackObserver
{
public:
    virtual ~StreamCallbackObserver() = default;
    virtual void callback_done(std::chrono::nanoseconds elapsed, unsigned long frames) noexcept = 0;
};

// One question to the device: may an output stream of this many channels at this rate in this
// sample type be opened exclusively?
struct FormatQuery
{
    int device = -1;
    int channels = 0;
    int sample_rate = 0;
    SampleType type = SampleType::Int16;
};
// The answer: paNoError when supported, otherwise PortAudio's error code.
using FormatSupportQuery = std::function<int(const FormatQuery &)>;

// What the exclusive player is doing.
enum class PlayerState { Stopped, Playing, Paused };
// "stopped", "playing" or "paused", for messages and logs.
QString player_state_name(PlayerState state);

class ExclusivePlayer : public QObject
{
    Q_OBJECT

public:
    explicit ExclusivePlayer(QObject *parent = nullptr);
    ~ExclusivePlayer() override;

    // The device's own answer, through PortAudio's format-support query with the exclusive host
    // information.
    static int query_format_support(const FormatQuery &query);
    // Replaces the format-support query (empty restores PortAudio's); lets the negotiation be
    // driven by answers no real device gives.
    void set_format_support_query(FormatSupportQuery query);
    // Set while no stream is open.
    void set_callback_observer(StreamCallbackObserver *observer);

    // Fields.
    QString path() const;
    std::optional<int> device_index() const { return device_index_; }
    std::optional<AudioProbe> probe() const;
    QString active_stream_dtype() const;
    QString conversion_note() const;
    PlayerState state() const { return state_; }

    // Operations (GUI thread).
    void set_device(std::optional<int> index);
    AudioProbe set_source(const QString &path);
    void play();
    void pause();
    void stop();
    void set_position(qint64 ms);
    void set_playback_range(qint64 start_ms, qint64 end_ms);
    qint64 position() const;
    qint64 duration() const;
    int sample_rate() const;
    QString output_format_text() const;
    SampleBlock latest_visualizer_samples() const;
    // Makes `path` the file that follows without a gap. The decoder reads it ahead shortly before
    // the current file ends; a change after that restarts the stream where it is, as a seek does,
    // so that what follows is always what was asked for last.
    // `gain`: the linear gain the queued file plays with once it takes over.
    bool queue_source(const QString &path, float gain = 1.0f);
    // The linear gain applied on the decoder thread to what is decoded from now on (and, as the
    // stream is reopened, after a seek); 1 plays the file's own samples. Kept across sources.
    void set_gain(float linear);
    float gain() const;
    void clear_queued_source();
    // True while a stream runs (a successor can then be queued).
    bool stream_open() const;
    // The file that follows the current one in the running stream (queued, or already read ahead
    // by the decoder), or an empty text.
    QString successor_path() const;

Q_SIGNALS:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void stateChanged(vellora::PlayerState state);
    void mediaEnded();
    void gaplessTransition(const QString &path);
    void errorOccurred(const QString &message);
    void _streamFinished(bool end_reached, const QString &error);

private:
    // What becomes of a hand-over to the queued file that the stream made before it was closed and
    // that has not been reported yet: reported now (the command comes after it), or taken back so
    // that the command applies to the file the window still shows.
    enum class PendingSwitch { Report, TakeBack };
    void open_stream();
    void start_stream();
    void close_stream(PendingSwitch pending = PendingSwitch::Report);
    void take_back_switches();
    // Queues `file` (or nothing). When the decoder has already taken a queued file the stream has
    // not reached (or not reported) yet, the same file stays as it is and another choice restarts
    // the stream.
    void change_successor(SoundFile file, std::unique_ptr<exclusive_detail::SourceRecord> record);
    // Closes the stream, queues `file` (or nothing) and opens it again where it was.
    void restart_with_successor(SoundFile file, std::unique_ptr<exclusive_detail::SourceRecord> record);
    // Moving the read position: a playing stream is closed first, then opened again at `frame`.
    bool close_stream_if_playing();
    void continue_at(qint64 frame, bool reopen);
    void drain_events();
    void set_state(PlayerState state);
    void emit_position();
    void _on_stream_finished(bool end_reached, const QString &error);
    qint64 frames_to_ms(qint64 frames) const;

    std::unique_ptr<exclusive_detail::StreamState> shared_;
    QString unprobed_path_; // a path given to set_source that did not probe
    std::optional<int> device_index_;
    PlayerState state_ = PlayerState::Stopped;
    SampleType active_type_ = SampleType::Int16;
    bool negotiated_ = false;
    FormatSupportQuery format_query_;
    QTimer _position_timer;
    QTimer event_timer_;
    mutable std::vector<unsigned char> visualizer_copy_;
};

} // namespace vellora
