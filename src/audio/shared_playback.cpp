#include "audio/shared_playback.h"

#include "audio/media_backend.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vellora {

namespace {
// A running file within this distance of the wanted place plays on without a seek.
constexpr qint64 CONTINUE_TOLERANCE_MS = 150;
// The level of a silenced output: far below hearing (-80 dB) but not zero, which the pipeline
// handles as a gap and may not leave again.
constexpr float INAUDIBLE = 0.0001f;
// A report this far past a silenced start's place shows the seek has taken effect.
constexpr qint64 SETTLE_WINDOW_MS = 1000;
// A silenced start is heard again this long after its seek at the latest, even when no report
// fell inside the window (a report skipped past it, or the seek was lost).
constexpr int SETTLE_LIMIT_MS = 1500;
} // namespace

SharedPlayback::SharedPlayback(QObject *parent)
    : QObject(parent), settle_limit_(new QTimer(this)), seekable_limit_(new QTimer(this)),
      handover_(new QTimer(this))
{
    seekable_limit_->setSingleShot(true);
    seekable_limit_->setInterval(SEEKABLE_LIMIT_MS);
    connect(seekable_limit_, &QTimer::timeout, this, [this] {
        if (start_position_ < 0)
            return;
        end_start();
        Q_EMIT startAbandoned(current_.player->position());
    });
    prepare_media_backend();
    handover_->setSingleShot(true);
    handover_->setTimerType(Qt::PreciseTimer);
    connect(handover_, &QTimer::timeout, this, &SharedPlayback::start_handover);
    settle_limit_->setSingleShot(true);
    settle_limit_->setInterval(SETTLE_LIMIT_MS);
    connect(settle_limit_, &QTimer::timeout, this, &SharedPlayback::end_start);
    first_ = make_trio();
    second_ = make_trio();
    current_ = first_;
    preload_ = second_;
}

SharedPlayback::Trio SharedPlayback::make_trio()
{
    Trio trio;
    trio.player = new QMediaPlayer(this);
    trio.output = new QAudioOutput(this);
    trio.output->setVolume(volume_);
    trio.player->setAudioOutput(trio.output);
    connect(trio.player, &QMediaPlayer::sourceChanged, this,
            [this, player = trio.player](const QUrl &source) {
                if (is_current(player))
                    Q_EMIT currentSourceChanged(source);
            });
    connect(trio.player, &QMediaPlayer::positionChanged, this,
            [this, player = trio.player] { position_reported(player); });
    connect(trio.player, &QMediaPlayer::playbackStateChanged, this,
            [this, player = trio.player](QMediaPlayer::PlaybackState state) {
                if (is_current(player) && state == QMediaPlayer::PausedState)
                    take_back_handover();
            });
    return trio;
}

void SharedPlayback::position_reported(QMediaPlayer *player)
{
    if (player->playbackState() != QMediaPlayer::PlayingState)
        return;
    if (is_current(player) && settling_at_ >= 0) {
        // The seek may take effect a little later: samples from before it are still silenced.
        if (player->position() < settling_at_ || player->position() > settling_at_ + SETTLE_WINDOW_MS)
            return;
        end_start();
    } else if (is_current(player) && starting()) {
        if (!is_seekable(player))
            return; // a seek would be ignored until the file is known to be seekable
        seekable_limit_->stop();
        settling_at_ = std::exchange(start_position_, -1);
        player->setPosition(settling_at_);
        settle_limit_->start();
    }
    if (is_current(player) && !starting())
        schedule_handover();
}

void SharedPlayback::schedule_handover()
{
    QMediaPlayer *current = current_.player;
    if (preload_source_.isEmpty() || preload_started_ ||
        current->playbackState() != QMediaPlayer::PlayingState)
        return;
    const qint64 remaining = current->duration() - current->position();
    // Each report near the end sets the time again from the newest place.
    if (current->duration() > 0 && remaining < HANDOVER_LEAD_MS + 1000)
        handover_->start(int(std::max<qint64>(0, remaining - HANDOVER_LEAD_MS)));
}

void SharedPlayback::start_handover()
{
    if (preload_source_.isEmpty() || preload_started_ ||
        current_.player->playbackState() != QMediaPlayer::PlayingState)
        return;
    Q_EMIT handoverDue();
    // The receiver may have set another file (which timed its own start) or none.
    handover_->stop();
    if (preload_source_.isEmpty() || preload_started_ ||
        current_.player->playbackState() != QMediaPlayer::PlayingState)
        return;
    preload_started_ = true;
    preload_.player->setSource(preload_source_);
    preload_.player->play();
}

void SharedPlayback::take_back_handover()
{
    handover_->stop();
    if (!preload_started_)
        return;
    preload_started_ = false;
    release(preload_.player);
}

void SharedPlayback::end_start()
{
    start_position_ = settling_at_ = -1;
    settle_limit_->stop();
    seekable_limit_->stop();
    current_.output->setVolume(heard_volume(current_));
}

float SharedPlayback::heard_volume(const Trio &trio) const
{
    return std::clamp(volume_ * trio.gain, 0.0f, 1.0f);
}

bool SharedPlayback::is_seekable(const QMediaPlayer *player) const
{
    return seekable_ ? seekable_(player) : player->isSeekable();
}

qint64 SharedPlayback::intended_position() const
{
    if (start_position_ >= 0)
        return start_position_;
    if (settling_at_ >= 0)
        return settling_at_;
    return current_.player->position();
}

void SharedPlayback::set_volume(float volume)
{
    volume_ = volume;
    current_.output->setVolume(starting() ? INAUDIBLE : heard_volume(current_));
    preload_.output->setVolume(heard_volume(preload_));
}

void SharedPlayback::set_gain(float gain)
{
    current_.gain = gain; // it moves with its trio at a swap
    if (!starting())
        current_.output->setVolume(heard_volume(current_));
}

void SharedPlayback::set_preload_gain(float gain)
{
    preload_.gain = gain;
    preload_.output->setVolume(heard_volume(preload_));
}

void SharedPlayback::set_device(const QAudioDevice &device)
{
    current_.output->setDevice(device);
    preload_.output->setDevice(device);
}

void SharedPlayback::play_from(const QUrl &source, qint64 position)
{
    QMediaPlayer *player = current_.player;
    if (player->source() == source && !starting() && is_seekable(player) &&
        player->playbackState() != QMediaPlayer::StoppedState) {
        // Another place in the file that runs already (the next segment of a disc image, a
        // restart): a seek while it runs, or nothing when it is there already.
        if (std::abs(player->position() - position) > CONTINUE_TOLERANCE_MS)
            player->setPosition(position);
        player->play();
        return;
    }
    take_back_handover();
    player->stop();
    player->setSource(source);
    settling_at_ = -1;
    settle_limit_->stop();
    start_position_ = position > 0 ? position : -1;
    current_.output->setVolume(starting() ? INAUDIBLE : heard_volume(current_));
    if (starting())
        seekable_limit_->start();
    else
        seekable_limit_->stop();
    player->play();
}

void SharedPlayback::seek(qint64 position)
{
    take_back_handover();
    if (starting())
        end_start();
    current_.player->setPosition(position);
}

void SharedPlayback::release_current()
{
    take_back_handover();
    end_start();
    release(current_.player);
}

void SharedPlayback::preload(const QUrl &source)
{
    clear_preload();
    preload_source_ = source;
    schedule_handover();
}

void SharedPlayback::clear_preload()
{
    preload_source_.clear();
    take_back_handover(); // the preload player holds a file only once its hand-over has begun
}

void SharedPlayback::activate_preload()
{
    handover_->stop();
    start_position_ = settling_at_ = -1;
    settle_limit_->stop();
    seekable_limit_->stop();
    const QUrl next = std::exchange(preload_source_, QUrl());
    const bool started = std::exchange(preload_started_, false);
    std::swap(current_, preload_);
    // The old current output may have been silenced by a start still on its way; as the preload
    // output it starts the next hand-over, which must be heard.
    preload_.output->setVolume(volume_);
    if (!started)
        current_.player->setSource(next); // the old file ended before its hand-over was due
    Q_EMIT currentSourceChanged(current_.player->source());
    current_.output->setVolume(heard_volume(current_));
    current_.player->play();
    release(preload_.player);
}

void SharedPlayback::release(QMediaPlayer *player)
{
    player->stop();
    player->setSource(QUrl());
}

QUrl SharedPlayback::file_url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace vellora
