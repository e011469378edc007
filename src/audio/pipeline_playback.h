#pragma once

#include "audio/running_position.h"
#include "audio/shared_playback.h"

#include <QAudioDevice>
#include <QElapsedTimer>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QTimer;

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace vellora {

class PipelinePlayer;

// The shared-mode engine on GStreamer: one playbin pipeline plays the current file and takes the
// next one when the current one's decoding runs out, so the two meet in one stream at the sound
// server, sample to sample, however busy the machine or the event loop is. The two players are
// views of that one pipeline: the current one reports what is heard; the preload one stands for
// the next file from the moment the pipeline takes it until it is heard and activate_preload makes
// it current.
//
// The next file stays a wish until the pipeline takes it, shortly before the current file's last
// samples are decoded. A change after that (another file, none, a seek) restarts the current file
// where it stands, so what follows is always what was asked for last.
//
// A start inside a file prerolls the pipeline paused, seeks there and only then plays, so nothing
// from before that place is heard.
class PipelinePlayback final : public SharedPlayback
{
public:
    explicit PipelinePlayback(QObject *parent = nullptr);
    ~PipelinePlayback() override;

    SharedPlayer *player() const override;
    SharedPlayer *preload_player() const override;
    SharedPlayer *players(int index) const override;
    QUrl preload_source() const override { return preload_source_; }

    void set_volume(float volume) override;
    void set_gain(float gain) override;
    float gain() const override { return gain_; }
    void set_preload_gain(float gain) override;
    float output_volume() const override;
    float preload_output_volume() const override { return float(heard_level(preload_gain_)); }
    void set_device(const QAudioDevice &device) override;

    void play_from(const QUrl &source, qint64 position) override;
    void seek(qint64 position) override;
    bool starting() const override { return start_position_ >= 0; }
    qint64 intended_position() const override;
    void set_seekable_query(std::function<bool(const SharedPlayer *)> query) override
    {
        seekable_ = std::move(query);
    }
    void release_current() override;

    void preload(const QUrl &source) override;
    void clear_preload() override;
    void activate_preload() override;
    bool preload_started() const override;

    // What the players ask of the pipeline (the current player's commands).
    void play_current();
    void pause_current();
    void stop_current();
    qint64 current_position() const;

private:
    // State shared with the pipeline's streaming threads.
    struct Next
    {
        std::string uri;      // the file that follows, empty for none
        double volume = 1.0;  // its level once heard
        bool taken = false;   // the pipeline decodes it already
        bool reached = false; // its first samples passed the level control
    };

    void build();
    void post(GstMessage *message);
    void handle(GstMessage *message, unsigned generation);
    void about_to_finish();
    void stream_started();

    // Stops what the pipeline's run does (its timers, a start on its way, a next file taken),
    // brings it to ready, or to null where everything is let go, and drops the messages the run
    // still has on their way.
    void halt(bool down_to_null);
    // Readies the pipeline for `source` from `position`, playing or paused.
    void start(const QUrl &source, qint64 position, bool playing);
    void go_on_after_preroll();
    void set_pipeline_playing(bool playing);
    void joined();
    void ended();
    void failed(const QString &text, bool format);
    // A next file taken by the pipeline and no longer wanted: the current file starts again where
    // it stands, with what is wanted now queued after it.
    void take_back_next();
    void report_position();
    // Where the pipeline stands, in nanoseconds, asked of it now; -1 when it cannot tell.
    qint64 pipeline_position_ns() const;
    void query_duration();
    bool is_seekable() const;
    double heard_level(float gain) const;
    void apply_level();

    GstElement *pipeline_ = nullptr;
    GstElement *level_ = nullptr; // the volume element every sample passes
    PipelinePlayer *first_ = nullptr;
    PipelinePlayer *second_ = nullptr;
    PipelinePlayer *current_ = nullptr;
    PipelinePlayer *preload_ = nullptr;

    mutable std::mutex mutex_; // guards next_ and generation_ against the streaming threads
    Next next_;
    unsigned generation_ = 0; // counts pipeline restarts; a message of an older run is dropped

    float volume_ = 0.8f;
    float gain_ = 1.0f;
    float preload_gain_ = 1.0f;
    QUrl preload_source_;
    qint64 start_position_ = -1;         // where a start inside the file goes, until it is there
    bool prerolled_ = false;             // the pipeline stands on its file, paused or playing
    bool want_playing_ = false;          // what the pipeline should do once its start is done
    bool joined_ = false;                // the next file is heard; activate_preload makes it current
    std::optional<QAudioDevice> device_; // the one chosen last; none before the first choice
    QTimer *position_timer_ = nullptr;
    // Where the playing pipeline stands; counts from the pipeline's clock only while it plays.
    mutable RunningPosition running_;
    QElapsedTimer clock_;
    QTimer *join_watch_ = nullptr; // waits for the next file's first samples to be heard
    QElapsedTimer join_wait_;
    QTimer *seekable_poll_ = nullptr;
    QTimer *seekable_limit_ = nullptr;
    std::function<bool(const SharedPlayer *)> seekable_;
};

} // namespace vellora
