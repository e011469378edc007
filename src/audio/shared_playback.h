#pragma once

#include "audio/shared_player.h"

#include <QObject>
#include <QUrl>

#include <functional>

class QAudioDevice;

namespace vellora {

// The shared-mode engine: plays a file through the system's sound server from a place in it, and
// the next file after it without a gap. It has two players: the current one is heard; the preload
// one stands for the next file until that file takes over. Callers connect to both players'
// signals and tell the two apart with is_current / is_preload, which follow the swaps.
//
// make_shared_playback (media_backend.h) gives the platform's engine.
class SharedPlayback : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual SharedPlayer *player() const = 0;
    virtual SharedPlayer *preload_player() const = 0;
    // The two players by a fixed index, whichever of them is heard.
    virtual SharedPlayer *players(int index) const = 0;
    bool is_current(const SharedPlayer *candidate) const { return candidate == player(); }
    bool is_preload(const SharedPlayer *candidate) const { return candidate == preload_player(); }
    // The file that follows the current one, or an empty URL.
    virtual QUrl preload_source() const = 0;

    // Linear volume 0..1.
    virtual void set_volume(float volume) = 0;
    // A linear gain for the current file (ReplayGain), heard as the volume times the gain, at most
    // full scale. 1 leaves the volume as it is.
    virtual void set_gain(float gain) = 0;
    virtual float gain() const = 0;
    // The gain the next file plays with once it takes over.
    virtual void set_preload_gain(float gain) = 0;
    // The level the current file is given now: near zero while a start inside it is not yet heard.
    virtual float output_volume() const = 0;
    // The level the next file is given once it is heard.
    virtual float preload_output_volume() const = 0;
    virtual void set_device(const QAudioDevice &device) = 0;

    // Plays `source` on the current player from `position` (milliseconds into the file).
    virtual void play_from(const QUrl &source, qint64 position) = 0;
    // Seeks the current player (a start still on its way is given up).
    virtual void seek(qint64 position) = 0;
    // True while a start inside a file is on its way to its place, not yet heard.
    virtual bool starting() const = 0;
    // Where the current player is heard: the place a start goes to, or its position.
    virtual qint64 intended_position() const = 0;
    // Replaces the question whether a player's file can be sought now (the player's own answer by
    // default); lets a file that never becomes seekable be played.
    virtual void set_seekable_query(std::function<bool(const SharedPlayer *)> query) = 0;
    // Stops the current player and lets go of its file.
    virtual void release_current() = 0;

    // Sets the file that follows the current one without a gap. Until that file is heard it can
    // still be replaced or cleared, and the change is what plays.
    virtual void preload(const QUrl &source) = 0;
    virtual void clear_preload() = 0;
    // The preload player becomes the current one and plays its file from the beginning (joined
    // already at the old file's end, or now); the old current one becomes the preload player.
    virtual void activate_preload() = 0;
    // True once the next file is on its way to being heard after the current one.
    virtual bool preload_started() const = 0;

    // A start inside a file whose file has not become seekable this long after it began is heard
    // from where it stands.
    static constexpr int SEEKABLE_LIMIT_MS = 3000;

    static QUrl file_url(const QString &path) { return QUrl::fromLocalFile(path); }

Q_SIGNALS:
    // The next file is about to be taken for the join; a receiver may still change (preload) or
    // clear it.
    void handoverDue();
    // A start inside a file gave up waiting for the file to become seekable: it is heard from
    // `position` instead of the place asked for.
    void startAbandoned(qint64 position);
    // The file the heard player plays changed (a new source, a release, a swap); an empty URL when
    // it holds none. A reader of the playing file's samples opens and closes with it.
    void currentSourceChanged(const QUrl &source);
};

} // namespace vellora
