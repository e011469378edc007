#include "audio/handover_playback.h"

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

// A Qt media player as the engine's callers see it.
class QtPlayer final : public SharedPlayer
{
public:
    QtPlayer(QMediaPlayer *media, QObject *parent) : SharedPlayer(parent), media_(media)
    {
        connect(media, &QMediaPlayer::sourceChanged, this, &SharedPlayer::sourceChanged);
        connect(media, &QMediaPlayer::positionChanged, this, &SharedPlayer::positionChanged);
        connect(media, &QMediaPlayer::durationChanged, this, &SharedPlayer::durationChanged);
        connect(media, &QMediaPlayer::playbackStateChanged, this, &SharedPlayer::playbackStateChanged);
        connect(media, &QMediaPlayer::mediaStatusChanged, this, &SharedPlayer::mediaStatusChanged);
        connect(media, &QMediaPlayer::errorOccurred, this, &SharedPlayer::errorOccurred);
    }

    QUrl source() const override { return media_->source(); }
    qint64 position() const override { return media_->position(); }
    qint64 duration() const override { return media_->duration(); }
    bool is_seekable() const override { return media_->isSeekable(); }
    QMediaPlayer::PlaybackState playback_state() const override { return media_->playbackState(); }
    QMediaPlayer::MediaStatus media_status() const override { return media_->mediaStatus(); }
    void play() override { media_->play(); }
    void pause() override { media_->pause(); }
    void stop() override { media_->stop(); }
    void set_position(qint64 position) override { media_->setPosition(position); }

private:
    QMediaPlayer *media_;
};
} // namespace

HandoverPlayback::HandoverPlayback(QObject *parent)
    : SharedPlayback(parent), settle_limit_(new QTimer(this)), seekable_limit_(new QTimer(this)),
      handover_(new QTimer(this))
{
    seekable_limit_->setSingleShot(true);
    seekable_limit_->setInterval(SEEKABLE_LIMIT_MS);
    connect(seekable_limit_, &QTimer::timeout, this, [this] {
        if (start_position_ < 0)
            return;
        end_start();
        Q_EMIT startAbandoned(current_.media->position());
    });
    prepare_media_backend();
    handover_->setSingleShot(true);
    handover_->setTimerType(Qt::PreciseTimer);
    connect(handover_, &QTimer::timeout, this, &HandoverPlayback::start_handover);
    settle_limit_->setSingleShot(true);
    settle_limit_->setInterval(SETTLE_LIMIT_MS);
    connect(settle_limit_, &QTimer::timeout, this, &HandoverPlayback::end_start);
    first_ = make_trio();
    second_ = make_trio();
    current_ = first_;
    preload_ = second_;
}

HandoverPlayback::Trio HandoverPlayback::make_trio()
{
    Trio trio;
    trio.media = new QMediaPlayer(this);
    trio.player = new QtPlayer(trio.media, this);
    trio.output = new QAudioOutput(this);
    trio.output->setVolume(volume_);
    trio.media->setAudioOutput(trio.output);
    SharedPlayer *player = trio.player;
    connect(trio.media, &QMediaPlayer::sourceChanged, this, [this, player](const QUrl &source) {
        if (is_current(player))
            Q_EMIT currentSourceChanged(source);
    });
    connect(trio.media, &QMediaPlayer::positionChanged, this, [this, player] {
        if (is_current(player))
            position_reported(current_);
    });
    connect(trio.media, &QMediaPlayer::playbackStateChanged, this,
            [this, player](QMediaPlayer::PlaybackState state) {
                if (is_current(player) && state == QMediaPlayer::PausedState)
                    take_back_handover();
            });
    return trio;
}

void HandoverPlayback::position_reported(const Trio &trio)
{
    QMediaPlayer *media = trio.media;
    if (media->playbackState() != QMediaPlayer::PlayingState)
        return;
    if (settling_at_ >= 0) {
        // The seek may take effect a little later: samples from before it are still silenced.
        if (media->position() < settling_at_ || media->position() > settling_at_ + SETTLE_WINDOW_MS)
            return;
        end_start();
    } else if (starting()) {
        if (!is_seekable(trio))
            return; // a seek would be ignored until the file is known to be seekable
        seekable_limit_->stop();
        settling_at_ = std::exchange(start_position_, -1);
        media->setPosition(settling_at_);
        settle_limit_->start();
    }
    if (!starting())
        schedule_handover();
}

void HandoverPlayback::schedule_handover()
{
    QMediaPlayer *current = current_.media;
    if (preload_source_.isEmpty() || preload_started_ ||
        current->playbackState() != QMediaPlayer::PlayingState)
        return;
    const qint64 remaining = current->duration() - current->position();
    // Each report near the end sets the time again from the newest place.
    if (current->duration() > 0 && remaining < HANDOVER_LEAD_MS + 1000)
        handover_->start(int(std::max<qint64>(0, remaining - HANDOVER_LEAD_MS)));
}

void HandoverPlayback::start_handover()
{
    if (preload_source_.isEmpty() || preload_started_ ||
        current_.media->playbackState() != QMediaPlayer::PlayingState)
        return;
    Q_EMIT handoverDue();
    // The receiver may have set another file (which timed its own start) or none.
    handover_->stop();
    if (preload_source_.isEmpty() || preload_started_ ||
        current_.media->playbackState() != QMediaPlayer::PlayingState)
        return;
    preload_started_ = true;
    preload_.media->setSource(preload_source_);
    preload_.media->play();
}

void HandoverPlayback::take_back_handover()
{
    handover_->stop();
    if (!preload_started_)
        return;
    preload_started_ = false;
    release(preload_.media);
}

void HandoverPlayback::end_start()
{
    start_position_ = settling_at_ = -1;
    settle_limit_->stop();
    seekable_limit_->stop();
    current_.output->setVolume(heard_volume(current_));
}

float HandoverPlayback::output_volume() const
{
    return current_.output->volume();
}

float HandoverPlayback::preload_output_volume() const
{
    return preload_.output->volume();
}

float HandoverPlayback::heard_volume(const Trio &trio) const
{
    return std::clamp(volume_ * trio.gain, 0.0f, 1.0f);
}

bool HandoverPlayback::is_seekable(const Trio &trio) const
{
    return seekable_ ? seekable_(trio.player) : trio.media->isSeekable();
}

qint64 HandoverPlayback::intended_position() const
{
    if (start_position_ >= 0)
        return start_position_;
    if (settling_at_ >= 0)
        return settling_at_;
    return current_.media->position();
}

void HandoverPlayback::set_volume(float volume)
{
    volume_ = volume;
    current_.output->setVolume(starting() ? INAUDIBLE : heard_volume(current_));
    preload_.output->setVolume(heard_volume(preload_));
}

void HandoverPlayback::set_gain(float gain)
{
    current_.gain = gain; // it moves with its trio at a swap
    if (!starting())
        current_.output->setVolume(heard_volume(current_));
}

void HandoverPlayback::set_preload_gain(float gain)
{
    preload_.gain = gain;
    preload_.output->setVolume(heard_volume(preload_));
}

void HandoverPlayback::set_device(const QAudioDevice &device)
{
    current_.output->setDevice(device);
    preload_.output->setDevice(device);
}

void HandoverPlayback::play_from(const QUrl &source, qint64 position)
{
    QMediaPlayer *player = current_.media;
    if (player->source() == source && !starting() && is_seekable(current_) &&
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

void HandoverPlayback::seek(qint64 position)
{
    take_back_handover();
    if (starting())
        end_start();
    current_.media->setPosition(position);
}

void HandoverPlayback::release_current()
{
    take_back_handover();
    end_start();
    release(current_.media);
}

void HandoverPlayback::preload(const QUrl &source)
{
    clear_preload();
    preload_source_ = source;
    schedule_handover();
}

void HandoverPlayback::clear_preload()
{
    preload_source_.clear();
    take_back_handover(); // the preload player holds a file only once its hand-over has begun
}

void HandoverPlayback::activate_preload()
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
        current_.media->setSource(next); // the old file ended before its hand-over was due
    Q_EMIT currentSourceChanged(current_.media->source());
    current_.output->setVolume(heard_volume(current_));
    current_.media->play();
    release(preload_.media);
}

void HandoverPlayback::release(QMediaPlayer *player)
{
    player->stop();
    player->setSource(QUrl());
}

} // namespace vellora
