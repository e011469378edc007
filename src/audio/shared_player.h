#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

namespace vellora {

// One player of the shared engine as its callers see it: a file, a place in it, a state, and
// the reports of a media player. The engine owns the players and decides which one is heard.
class SharedPlayer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QUrl source() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual bool is_seekable() const = 0;
    virtual QMediaPlayer::PlaybackState playback_state() const = 0;
    virtual QMediaPlayer::MediaStatus media_status() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void set_position(qint64 position) = 0;

Q_SIGNALS:
    void sourceChanged(const QUrl &source);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void playbackStateChanged(QMediaPlayer::PlaybackState state);
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void errorOccurred(QMediaPlayer::Error error, const QString &text);
};

} // namespace vellora
