#pragma once

#include "audio/shared_playback.h"

class QAudioOutput;
class QMediaPlayer;
class QTimer;

namespace vellora {

// The shared-mode engine of Qt's media players: two of them, each with its own audio output. The
// current one is heard; the preload one plays the next file for a hand-over. Both outputs carry
// the same device and volume, so a swap changes neither.
//
// Qt's GStreamer backend holds back a player whose start comes after it sat loaded, or after a
// seek made while it was stopped, for about as long as it waited. So a player is never sought
// before it runs here: a start inside a file runs silenced from the file's beginning and seeks at
// its first position report once the file can be sought.
//
// For the same reason the next file is not loaded ahead and left waiting: a waiting player starts
// late, and what it decoded while silenced plays first. The preload player is given the next file
// as the current one nears its end, and started from the file's beginning one start-up time
// (HANDOVER_LEAD_MS) before that end, so that its first samples reach the sound server as the
// current file's last ones are played. A pause or a seek in that last moment takes it back.
class HandoverPlayback final : public SharedPlayback
{

public:
    explicit HandoverPlayback(QObject *parent = nullptr);

    SharedPlayer *player() const override { return current_.player; }
    SharedPlayer *preload_player() const override { return preload_.player; }
    SharedPlayer *players(int index) const override { return index == 0 ? first_.player : second_.player; }
    QUrl preload_source() const override { return preload_source_; }

    void set_volume(float volume) override;
    void set_gain(float gain) override;
    float gain() const override { return current_.gain; }
    void set_preload_gain(float gain) override;
    float output_volume() const override;
    float preload_output_volume() const override;
    void set_device(const QAudioDevice &device) override;

    void play_from(const QUrl &source, qint64 position) override;
    void seek(qint64 position) override;
    bool starting() const override { return start_position_ >= 0 || settling_at_ >= 0; }
    qint64 intended_position() const override;
    void set_seekable_query(std::function<bool(const SharedPlayer *)> query) override
    {
        seekable_ = std::move(query);
    }
    void release_current() override;

    void preload(const QUrl &source) override;
    void clear_preload() override;
    void activate_preload() override;
    bool preload_started() const override { return preload_started_; }

    // From a player's play() to its first samples at the sound server, for a file not loaded
    // before (PulseAudio through GStreamer: 142–149 ms measured).
    static constexpr qint64 HANDOVER_LEAD_MS = 145;

private:
    struct Trio
    {
        SharedPlayer *player = nullptr; // what callers see of `media`
        QMediaPlayer *media = nullptr;
        QAudioOutput *output = nullptr;
        float gain = 1.0f;
    };
    // The volume the trio's output is given when heard.
    float heard_volume(const Trio &trio) const;
    Trio make_trio();
    void position_reported(const Trio &trio);
    // Gives up a start inside a file, silenced or on its way, and lets the output be heard.
    void end_start();
    // Times the preload player's start from the current player's place and length.
    void schedule_handover();
    void start_handover();
    // A hand-over begun and then not wanted (a pause, a seek): the preload player stops and the
    // next file waits again for the current one's end.
    void take_back_handover();
    static void release(QMediaPlayer *player);
    bool is_seekable(const Trio &trio) const;

    Trio first_, second_;
    Trio current_, preload_;
    float volume_ = 0.8f;
    qint64 start_position_ = -1;       // where a silenced start of the current player goes
    qint64 settling_at_ = -1;          // a silenced start sought there; heard from its first report there
    QTimer *settle_limit_ = nullptr;   // hears a silenced start at the latest when it runs out
    QTimer *seekable_limit_ = nullptr; // gives up a start whose file never becomes seekable
    std::function<bool(const SharedPlayer *)> seekable_;
    QUrl preload_source_;          // the next file, played by the preload player at the hand-over
    bool preload_started_ = false; // the preload player plays it already
    QTimer *handover_ = nullptr;   // starts it one start-up time before the current file's end
};

} // namespace vellora
