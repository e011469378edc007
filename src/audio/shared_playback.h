#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

class QAudioDevice;
class QAudioOutput;
class QMediaPlayer;
class QTimer;

namespace vellora {

// The shared-mode engine: two Qt media players, each with its own audio output. The current one
// is heard; the preload one plays the next file for a gapless hand-over. Both outputs carry the
// same device and volume, so a swap changes neither. The players are handed out as they are:
// callers connect to their signals and tell the two apart with is_current / is_preload, which
// follow the swaps.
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
class SharedPlayback : public QObject
{
    Q_OBJECT

public:
    explicit SharedPlayback(QObject *parent = nullptr);

    QMediaPlayer *player() const { return current_.player; }
    QAudioOutput *audio_output() const { return current_.output; }
    QMediaPlayer *preload_player() const { return preload_.player; }
    // The file the preload player will play, or an empty URL.
    const QUrl &preload_source() const { return preload_source_; }
    QAudioOutput *preload_audio_output() const { return preload_.output; }
    QMediaPlayer *players(int index) const { return index == 0 ? first_.player : second_.player; }

    bool is_current(const QMediaPlayer *player) const { return player == current_.player; }
    bool is_preload(const QMediaPlayer *player) const { return player == preload_.player; }

    // Linear volume 0..1 on both outputs (a silenced output takes it when it is heard again).
    void set_volume(float volume);
    // A linear gain for the current file's output (ReplayGain), heard as the volume times the gain,
    // at most full scale. 1 leaves the volume as it is.
    void set_gain(float gain);
    float gain() const { return current_.gain; }
    // The gain the preloaded file plays with once it takes over.
    void set_preload_gain(float gain);
    void set_device(const QAudioDevice &device);

    // Plays `source` on the current player from `position` (milliseconds into the file).
    void play_from(const QUrl &source, qint64 position);
    // Seeks the current player (a start still on its way is given up).
    void seek(qint64 position);
    // True while a start inside a file runs silenced towards its position.
    bool starting() const { return start_position_ >= 0 || settling_at_ >= 0; }
    // Where the current player is heard: the place a silenced start goes to, or its position.
    qint64 intended_position() const;
    // Replaces the question whether a player's file can be sought now (the player's own answer by
    // default); lets a file that never becomes seekable be played.
    void set_seekable_query(std::function<bool(const QMediaPlayer *)> query) { seekable_ = std::move(query); }
    // Stops the current player and lets go of its file.
    void release_current();

    // Sets the file that follows the current one without a gap.
    void preload(const QUrl &source);
    // Forgets that file and stops the preload player if it had started.
    void clear_preload();
    // The preload player becomes the current one and plays its file from the beginning (started
    // already ahead of the old file's end, or now); the old current one becomes the preload
    // player, released.
    void activate_preload();
    // True once the preload player plays ahead of the current file's end.
    bool preload_started() const { return preload_started_; }

    // From a player's play() to its first samples at the sound server, for a file not loaded
    // before (PulseAudio through GStreamer: 142–149 ms measured).
    static constexpr qint64 HANDOVER_LEAD_MS = 145;
    // A start inside a file whose file has not become seekable this long after it began is heard
    // from where it stands.
    static constexpr int SEEKABLE_LIMIT_MS = 3000;

    static QUrl file_url(const QString &path);

Q_SIGNALS:
    // The preload player is about to start the next file ahead of the current one's end; a
    // receiver may still change (preload) or clear it.
    void handoverDue();
    // A start inside a file gave up waiting for the file to become seekable: it is heard from
    // `position` instead of the place asked for.
    void startAbandoned(qint64 position);
    // The file the heard player plays changed (a new source, a release, a swap); an empty URL when
    // it holds none. A reader of the playing file's samples opens and closes with it.
    void currentSourceChanged(const QUrl &source);

private:
    struct Trio
    {
        QMediaPlayer *player = nullptr;
        QAudioOutput *output = nullptr;
        float gain = 1.0f;
    };
    // The volume the trio's output is given when heard.
    float heard_volume(const Trio &trio) const;
    Trio make_trio();
    void position_reported(QMediaPlayer *player);
    // Gives up a start inside a file, silenced or on its way, and lets the output be heard.
    void end_start();
    // Times the preload player's start from the current player's place and length.
    void schedule_handover();
    void start_handover();
    // A hand-over begun and then not wanted (a pause, a seek): the preload player stops and the
    // next file waits again for the current one's end.
    void take_back_handover();
    static void release(QMediaPlayer *player);
    bool is_seekable(const QMediaPlayer *player) const;

    Trio first_, second_;
    Trio current_, preload_;
    float volume_ = 0.8f;
    qint64 start_position_ = -1;       // where a silenced start of the current player goes
    qint64 settling_at_ = -1;          // a silenced start sought there; heard from its first report there
    QTimer *settle_limit_ = nullptr;   // hears a silenced start at the latest when it runs out
    QTimer *seekable_limit_ = nullptr; // gives up a start whose file never becomes seekable
    std::function<bool(const QMediaPlayer *)> seekable_;
    QUrl preload_source_;          // the next file, played by the preload player at the hand-over
    bool preload_started_ = false; // the preload player plays it already
    QTimer *handover_ = nullptr;   // starts it one start-up time before the current file's end
};

} // namespace vellora
