#include "audio/pipeline_playback.h"

#include "audio/media_backend.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <gst/gst.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vellora {

namespace {
// The pipeline is asked where it stands this often while it plays (as often as Qt's players report).
constexpr int POSITION_INTERVAL_MS = 100;
// A start inside a file asks this often whether the file can be sought yet.
constexpr int SEEKABLE_POLL_MS = 100;
// Once the next file's first samples reach the sink, whether they are heard yet is asked this
// often, and taken as heard at the latest after the limit.
constexpr int JOIN_WATCH_MS = 10;
constexpr qint64 JOIN_WAIT_LIMIT_MS = 500;
// A running file within this distance of the wanted place plays on without a seek.
constexpr qint64 CONTINUE_TOLERANCE_MS = 150;

qint64 to_ms(gint64 nanoseconds)
{
    return nanoseconds / GST_MSECOND;
}

// The sink element of an output device: the device whose element names it as Qt does (the sound
// server's sink name), or the system's own choice for the default device.
GstElement *make_audio_sink(const QAudioDevice &device)
{
    if (device.isNull() || device.isDefault())
        return gst_element_factory_make("autoaudiosink", nullptr);
    GstElement *found = nullptr;
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    for (GList *each = devices; each != nullptr && found == nullptr; each = each->next) {
        GstElement *sink = gst_device_create_element(GST_DEVICE(each->data), nullptr);
        if (sink == nullptr)
            continue;
        gchar *name = nullptr;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "device") != nullptr)
            g_object_get(sink, "device", &name, nullptr);
        if (name != nullptr && device.id() == name)
            found = sink;
        else
            gst_object_unref(gst_object_ref_sink(sink));
        g_free(name);
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return found != nullptr ? found : gst_element_factory_make("autoaudiosink", nullptr);
}
} // namespace

// One of the engine's two players: the current one answers from the pipeline, the preload one
// from what it was last told.
class PipelinePlayer final : public SharedPlayer
{
public:
    PipelinePlayer(PipelinePlayback *engine) : SharedPlayer(engine), engine_(engine) {}

    QUrl source() const override { return source_; }
    qint64 position() const override
    {
        return engine_->is_current(this) && state_ != QMediaPlayer::StoppedState ? engine_->current_position()
                                                                                 : position_;
    }
    qint64 duration() const override { return duration_; }
    bool is_seekable() const override { return seekable_; }
    QMediaPlayer::PlaybackState playback_state() const override { return state_; }
    QMediaPlayer::MediaStatus media_status() const override { return status_; }

    void play() override
    {
        if (engine_->is_current(this))
            engine_->play_current();
    }
    void pause() override
    {
        if (engine_->is_current(this))
            engine_->pause_current();
    }
    void stop() override
    {
        if (engine_->is_current(this))
            engine_->stop_current();
        else
            set_state(QMediaPlayer::StoppedState);
    }
    void set_position(qint64 position) override
    {
        if (engine_->is_current(this))
            engine_->seek(position);
    }

    void set_source(const QUrl &source)
    {
        if (source_ == source)
            return;
        source_ = source;
        Q_EMIT sourceChanged(source);
    }
    void set_state(QMediaPlayer::PlaybackState state)
    {
        if (state_ == state)
            return;
        state_ = state;
        Q_EMIT playbackStateChanged(state);
    }
    void set_status(QMediaPlayer::MediaStatus status)
    {
        if (status_ == status)
            return;
        status_ = status;
        Q_EMIT mediaStatusChanged(status);
    }
    void set_duration(qint64 duration)
    {
        if (duration_ == duration)
            return;
        duration_ = duration;
        Q_EMIT durationChanged(duration);
    }
    void report_position(qint64 position)
    {
        if (position_ == position)
            return;
        position_ = position;
        Q_EMIT positionChanged(position);
    }
    void set_seekable(bool seekable) { seekable_ = seekable; }
    qint64 last_position() const { return position_; }
    // Back to an empty player.
    void clear()
    {
        set_state(QMediaPlayer::StoppedState);
        set_status(QMediaPlayer::NoMedia);
        set_source(QUrl());
        set_duration(0);
        report_position(0);
        seekable_ = false;
    }

private:
    PipelinePlayback *engine_;
    QUrl source_;
    qint64 position_ = 0;
    qint64 duration_ = 0;
    bool seekable_ = false;
    QMediaPlayer::PlaybackState state_ = QMediaPlayer::StoppedState;
    QMediaPlayer::MediaStatus status_ = QMediaPlayer::NoMedia;
};

PipelinePlayback::PipelinePlayback(QObject *parent)
    : SharedPlayback(parent), position_timer_(new QTimer(this)), join_watch_(new QTimer(this)),
      seekable_poll_(new QTimer(this)), seekable_limit_(new QTimer(this))
{
    prepare_media_backend();
    first_ = new PipelinePlayer(this);
    second_ = new PipelinePlayer(this);
    current_ = first_;
    preload_ = second_;
    clock_.start();
    position_timer_->setInterval(POSITION_INTERVAL_MS);
    connect(position_timer_, &QTimer::timeout, this, &PipelinePlayback::report_position);
    seekable_poll_->setInterval(SEEKABLE_POLL_MS);
    connect(seekable_poll_, &QTimer::timeout, this, [this] {
        if (is_seekable())
            go_on_after_preroll();
    });
    join_watch_->setInterval(JOIN_WATCH_MS);
    connect(join_watch_, &QTimer::timeout, this, [this] {
        if (pipeline_position_ns() > 0 || join_wait_.hasExpired(JOIN_WAIT_LIMIT_MS)) {
            join_watch_->stop();
            joined();
        }
    });
    seekable_limit_->setSingleShot(true);
    seekable_limit_->setInterval(SEEKABLE_LIMIT_MS);
    connect(seekable_limit_, &QTimer::timeout, this, [this] {
        if (start_position_ < 0)
            return;
        start_position_ = -1; // heard from where it stands
        go_on_after_preroll();
        Q_EMIT startAbandoned(current_position());
    });
    build();
}

PipelinePlayback::~PipelinePlayback()
{
    if (pipeline_ == nullptr)
        return;
    gst_element_set_state(pipeline_, GST_STATE_NULL); // joins the streaming threads
    GstBus *bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline_);
}

void PipelinePlayback::build()
{
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    GError *error = nullptr;
    GstElement *filter = gst_parse_bin_from_description("audioconvert ! volume name=level", TRUE, &error);
    if (error != nullptr)
        g_error_free(error);
    if (pipeline_ == nullptr || filter == nullptr) {
        if (filter != nullptr)
            gst_object_unref(filter);
        if (pipeline_ != nullptr)
            gst_object_unref(pipeline_);
        pipeline_ = nullptr; // every start reports the missing framework as its error
        return;
    }
    gst_object_ref_sink(pipeline_);
    // The pipeline keeps its default clock, the sink's: on the system clock a start loses its
    // first samples as late while the sound server's stream starts.
    level_ = gst_bin_get_by_name(GST_BIN(filter), "level");
    gst_object_unref(level_); // the bin keeps it
    g_object_set(level_, "volume", heard_level(gain_), nullptr);
    // Audio only: pictures inside the files are not shown, and the level is ours alone.
    gst_util_set_object_arg(G_OBJECT(pipeline_), "flags", "audio");
    g_object_set(pipeline_, "audio-filter", filter, nullptr);

    g_signal_connect_swapped(pipeline_, "about-to-finish",
                             G_CALLBACK(+[](PipelinePlayback *self) { self->about_to_finish(); }), this);
    // The next file's level is set where its first samples pass, not when it is taken.
    GstPad *pad = gst_element_get_static_pad(level_, "sink");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        +[](GstPad *, GstPadProbeInfo *info, gpointer self) {
            if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_STREAM_START)
                static_cast<PipelinePlayback *>(self)->stream_started();
            return GST_PAD_PROBE_OK;
        },
        this, nullptr);
    gst_object_unref(pad);

    GstBus *bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(
        bus,
        +[](GstBus *, GstMessage *message, gpointer self) {
            static_cast<PipelinePlayback *>(self)->post(message);
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
}

// --- The streaming threads' side --------------------------------------------------------------------

void PipelinePlayback::post(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_STREAM_START:
    case GST_MESSAGE_DURATION_CHANGED:
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(pipeline_))
            return;
        break;
    default:
        return;
    }
    unsigned generation;
    {
        const std::lock_guard lock(mutex_);
        generation = generation_;
    }
    std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
    QMetaObject::invokeMethod(
        this, [this, held, generation] { handle(held.get(), generation); }, Qt::QueuedConnection);
}

void PipelinePlayback::about_to_finish()
{
    const std::lock_guard lock(mutex_);
    if (next_.uri.empty() || next_.taken)
        return;
    g_object_set(pipeline_, "uri", next_.uri.c_str(), nullptr);
    next_.taken = true;
    const unsigned generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != generation_)
                return;
            // The preload player stands for the taken file from now on.
            preload_->set_source(preload_source_);
            preload_->set_state(QMediaPlayer::PlayingState);
            Q_EMIT handoverDue();
        },
        Qt::QueuedConnection);
}

void PipelinePlayback::stream_started()
{
    const std::lock_guard lock(mutex_);
    if (!next_.taken || next_.reached)
        return;
    next_.reached = true;
    g_object_set(level_, "volume", next_.volume, nullptr);
}

// --- The GUI thread's side ----------------------------------------------------------------------------

void PipelinePlayback::handle(GstMessage *message, unsigned generation)
{
    {
        const std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;
    }
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        if (!prerolled_) {
            prerolled_ = true;
            query_duration();
            current_->set_seekable(is_seekable());
            current_->set_status(QMediaPlayer::BufferedMedia);
            if (start_position_ >= 0 && !is_seekable()) {
                seekable_poll_->start();
                return;
            }
            go_on_after_preroll();
        }
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        query_duration();
        break;
    case GST_MESSAGE_STREAM_START: {
        bool reached;
        {
            const std::lock_guard lock(mutex_);
            reached = next_.taken && next_.reached;
        }
        if (reached && !joined_ && !join_watch_->isActive()) {
            // The next file's first samples reach the sink now and are heard a sink buffer later,
            // when its position starts to count: the players change over then.
            join_wait_.start();
            join_watch_->start();
        }
        break;
    }
    case GST_MESSAGE_EOS:
        ended();
        break;
    case GST_MESSAGE_ERROR: {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = error != nullptr ? QString::fromUtf8(error->message) : QString();
        const bool format = error != nullptr && error->domain == GST_STREAM_ERROR;
        if (error != nullptr)
            g_error_free(error);
        failed(text, format);
        break;
    }
    default:
        break;
    }
}

void PipelinePlayback::halt(bool down_to_null)
{
    position_timer_->stop();
    running_.reset();
    join_watch_->stop();
    seekable_poll_->stop();
    seekable_limit_->stop();
    start_position_ = -1;
    prerolled_ = false;
    joined_ = false;
    if (pipeline_ == nullptr)
        return;
    gst_element_set_state(pipeline_, down_to_null ? GST_STATE_NULL : GST_STATE_READY);
    const std::lock_guard lock(mutex_);
    ++generation_;
    next_.taken = next_.reached = false;
}

void PipelinePlayback::start(const QUrl &source, qint64 position, bool playing)
{
    halt(false);
    start_position_ = position > 0 ? position : -1;
    want_playing_ = playing;
    if (pipeline_ != nullptr) {
        const std::lock_guard lock(mutex_);
        next_.uri = preload_source_.isEmpty() ? std::string() : preload_source_.toEncoded().toStdString();
        next_.volume = heard_level(preload_gain_);
        g_object_set(pipeline_, "uri", source.toEncoded().constData(), nullptr);
    }
    apply_level();
    preload_->clear();
    current_->set_seekable(false);
    current_->set_source(source);
    current_->report_position(std::max<qint64>(0, position));
    current_->set_status(QMediaPlayer::LoadingMedia);
    current_->set_state(playing ? QMediaPlayer::PlayingState : QMediaPlayer::PausedState);
    Q_EMIT currentSourceChanged(source);
    if (pipeline_ == nullptr) {
        failed(QStringLiteral("GStreamer's playbin is not available."), false);
        return;
    }
    if (start_position_ >= 0)
        seekable_limit_->start();
    // Prerolled first: the sound server's stream is made and filled before the clock runs, so
    // the file's first samples are not late, and a start inside the file seeks there first.
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
}

void PipelinePlayback::go_on_after_preroll()
{
    seekable_poll_->stop();
    if (start_position_ >= 0) {
        if (!is_seekable())
            return;
        gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                start_position_ * GST_MSECOND);
        current_->report_position(start_position_);
        start_position_ = -1;
    }
    seekable_limit_->stop();
    set_pipeline_playing(want_playing_);
}

void PipelinePlayback::set_pipeline_playing(bool playing)
{
    running_.reset();
    gst_element_set_state(pipeline_, playing ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    if (playing)
        position_timer_->start();
    else
        position_timer_->stop();
}

void PipelinePlayback::play_from(const QUrl &source, qint64 position)
{
    if (current_->source() == source && !starting() && prerolled_ && is_seekable() &&
        current_->playback_state() != QMediaPlayer::StoppedState) {
        // Another place in the file that runs already (the next segment of a disc image, a
        // restart): a seek while it runs, or nothing when it is there already.
        if (std::abs(current_position() - position) > CONTINUE_TOLERANCE_MS)
            seek(position);
        play_current();
        return;
    }
    start(source, position, true);
}

void PipelinePlayback::seek(qint64 position)
{
    if (current_->source().isEmpty() || pipeline_ == nullptr)
        return;
    // A seek starts the file again at the place: after a flushing seek of the running pipeline the
    // sink's clock stood still for over a second (nothing heard meanwhile), and a next file
    // already taken is let go with the rest.
    position = std::max<qint64>(0, position);
    if (current_->playback_state() == QMediaPlayer::StoppedState) {
        current_->report_position(position); // where the next play starts
        return;
    }
    start(current_->source(), position, current_->playback_state() == QMediaPlayer::PlayingState);
}

void PipelinePlayback::play_current()
{
    if (current_->source().isEmpty())
        return;
    if (current_->playback_state() == QMediaPlayer::StoppedState) {
        start(current_->source(), current_->last_position(), true);
        return;
    }
    want_playing_ = true;
    current_->set_state(QMediaPlayer::PlayingState);
    if (start_position_ < 0)
        set_pipeline_playing(true); // a start on its way plays once it stands at its place
}

void PipelinePlayback::pause_current()
{
    if (current_->source().isEmpty() || current_->playback_state() == QMediaPlayer::StoppedState)
        return;
    want_playing_ = false;
    if (start_position_ < 0)
        set_pipeline_playing(false);
    report_position();
    current_->set_state(QMediaPlayer::PausedState);
}

void PipelinePlayback::stop_current()
{
    halt(false);
    want_playing_ = false;
    preload_->clear();
    current_->report_position(0);
    current_->set_state(QMediaPlayer::StoppedState);
}

void PipelinePlayback::release_current()
{
    stop_current();
    if (pipeline_ != nullptr)
        gst_element_set_state(pipeline_, GST_STATE_NULL); // the file is let go
    const bool had_source = !current_->source().isEmpty();
    current_->clear();
    if (had_source)
        Q_EMIT currentSourceChanged(QUrl());
}

qint64 PipelinePlayback::current_position() const
{
    if (start_position_ >= 0)
        return start_position_;
    if (join_watch_->isActive())
        return current_->last_position(); // the pipeline answers for the next file already
    if (pipeline_ == nullptr || !prerolled_)
        return current_->last_position();
    const auto read = [this]() -> qint64 {
        const qint64 position = pipeline_position_ns();
        return position >= 0 ? to_ms(position) : -1;
    };
    if (!position_timer_->isActive()) {
        const qint64 position = read(); // paused: asked seldom, and answered exactly
        return position >= 0 ? position : current_->last_position();
    }
    const qint64 position = running_.at(clock_.elapsed(), read);
    if (position < 0)
        return current_->last_position();
    // Counted on from a reading, it stops at the end of the file.
    return current_->duration() > 0 ? std::min(position, current_->duration()) : position;
}

qint64 PipelinePlayback::pipeline_position_ns() const
{
    gint64 position = 0;
    return gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position) && position >= 0 ? position : -1;
}

qint64 PipelinePlayback::intended_position() const
{
    return start_position_ >= 0 ? start_position_ : current_->position();
}

void PipelinePlayback::report_position()
{
    // Between the next file reaching the sink and its being heard, the pipeline already answers
    // for the next file.
    if (current_->playback_state() == QMediaPlayer::PlayingState && !join_watch_->isActive())
        current_->report_position(current_position());
}

void PipelinePlayback::query_duration()
{
    gint64 duration = 0;
    if (pipeline_ != nullptr && gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration) &&
        duration > 0)
        current_->set_duration(to_ms(duration));
}

bool PipelinePlayback::is_seekable() const
{
    if (seekable_)
        return seekable_(current_);
    if (pipeline_ == nullptr || !prerolled_)
        return false;
    GstQuery *query = gst_query_new_seeking(GST_FORMAT_TIME);
    gboolean seekable = FALSE;
    if (gst_element_query(pipeline_, query))
        gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
    gst_query_unref(query);
    return seekable != FALSE;
}

void PipelinePlayback::joined()
{
    // The old file's last sample is followed by the next one's first in the stream: the old
    // player ends, as at the end of a file, and its receiver makes the other one current.
    joined_ = true;
    running_.reset();
    PipelinePlayer *old = current_;
    old->report_position(old->duration());
    old->set_state(QMediaPlayer::StoppedState);
    old->set_status(QMediaPlayer::EndOfMedia);
}

void PipelinePlayback::ended()
{
    position_timer_->stop();
    if (join_watch_->isActive()) {
        join_watch_->stop();
        joined(); // the next file was a moment long
    }
    current_->report_position(std::max(current_->duration(), current_->last_position()));
    current_->set_state(QMediaPlayer::StoppedState);
    current_->set_status(QMediaPlayer::EndOfMedia);
}

void PipelinePlayback::failed(const QString &text, bool format)
{
    const QMediaPlayer::Error error = format ? QMediaPlayer::FormatError : QMediaPlayer::ResourceError;
    bool next_failed;
    {
        const std::lock_guard lock(mutex_);
        next_failed = next_.taken && !next_.reached;
    }
    if (next_failed && current_->playback_state() != QMediaPlayer::StoppedState) {
        // The next file failed while the current one still plays its last part: the current one
        // goes on where it stands, and the next one's player reports the failure.
        PipelinePlayer *next = preload_;
        const qint64 at = current_position();
        preload_source_.clear();
        // Down to nothing first: from ready, playbin would try the failed file's part again.
        halt(true);
        start(current_->source(), at, want_playing_);
        Q_EMIT next->errorOccurred(error, text);
        return;
    }
    halt(false); // the next file goes with the failed one
    current_->set_status(QMediaPlayer::InvalidMedia);
    Q_EMIT current_->errorOccurred(error, text);
    current_->set_state(QMediaPlayer::StoppedState);
}

void PipelinePlayback::take_back_next()
{
    const qint64 at = current_position();
    start(current_->source(), at, want_playing_);
}

void PipelinePlayback::preload(const QUrl &source)
{
    preload_source_ = source;
    const std::string uri = source.isEmpty() ? std::string() : source.toEncoded().toStdString();
    bool changed_after_taken;
    {
        const std::lock_guard lock(mutex_);
        changed_after_taken = next_.taken && next_.uri != uri;
        if (!next_.taken) {
            next_.uri = uri;
            next_.volume = heard_level(preload_gain_);
        }
    }
    if (changed_after_taken && !joined_)
        take_back_next();
}

void PipelinePlayback::clear_preload()
{
    preload(QUrl());
}

void PipelinePlayback::activate_preload()
{
    const bool was_joined = std::exchange(joined_, false);
    const QUrl next = std::exchange(preload_source_, QUrl());
    std::swap(current_, preload_);
    gain_ = std::exchange(preload_gain_, 1.0f);
    preload_->clear(); // the old current player lets go of its file
    if (!was_joined) {
        start(next, 0, true); // the old file ended before the pipeline took the next one
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        next_ = Next{};
    }
    running_.reset(); // the pipeline counts from the next file's start now
    current_->set_source(next);
    current_->set_seekable(is_seekable());
    query_duration();
    current_->set_status(QMediaPlayer::BufferedMedia);
    current_->set_state(want_playing_ ? QMediaPlayer::PlayingState : QMediaPlayer::PausedState);
    Q_EMIT currentSourceChanged(next);
    report_position();
}

bool PipelinePlayback::preload_started() const
{
    return !joined_ && !preload_->source().isEmpty() &&
           preload_->playback_state() == QMediaPlayer::PlayingState;
}

SharedPlayer *PipelinePlayback::player() const
{
    return current_;
}

SharedPlayer *PipelinePlayback::preload_player() const
{
    return preload_;
}

SharedPlayer *PipelinePlayback::players(int index) const
{
    return index == 0 ? first_ : second_;
}

double PipelinePlayback::heard_level(float gain) const
{
    return std::clamp(double(volume_) * double(gain), 0.0, 1.0);
}

void PipelinePlayback::apply_level()
{
    if (level_ == nullptr)
        return;
    const std::lock_guard lock(mutex_);
    // Between the next file's first samples and its activation, the level is already the next one's.
    g_object_set(level_, "volume", next_.reached ? next_.volume : heard_level(gain_), nullptr);
}

void PipelinePlayback::set_volume(float volume)
{
    volume_ = volume;
    set_preload_gain(preload_gain_); // the next file's level follows the volume too
    apply_level();
}

void PipelinePlayback::set_gain(float gain)
{
    gain_ = gain;
    apply_level();
}

void PipelinePlayback::set_preload_gain(float gain)
{
    preload_gain_ = gain;
    const std::lock_guard lock(mutex_);
    if (!next_.reached)
        next_.volume = heard_level(gain);
}

float PipelinePlayback::output_volume() const
{
    return starting() ? 0.0f : float(heard_level(gain_));
}

void PipelinePlayback::set_device(const QAudioDevice &device)
{
    if (pipeline_ == nullptr || device_ == device)
        return;
    device_ = device;
    const bool running =
        current_->playback_state() != QMediaPlayer::StoppedState && !current_->source().isEmpty();
    const qint64 at = intended_position();
    const bool playing = want_playing_;
    halt(true);
    // The sink is the device's own element, or the system's choice for the default device.
    GstElement *sink = make_audio_sink(device);
    g_object_set(pipeline_, "audio-sink", sink, nullptr);
    if (running)
        start(current_->source(), at, playing);
}

} // namespace vellora
