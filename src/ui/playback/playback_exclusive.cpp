// The exclusive engine's side of each playback operation: starting a track on the exclusive player,
// pausing, resuming and seeking it, its device list and output note, its gapless queue and the
// reports it sends back. Every failure of the engine ends in the fall-back to shared output.
#include "audio/exclusive_player.h"
#include "audio/output_devices.h"
#include "audio/output_texts.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/playback/playback_controller.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/window/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

const QString BULLET = u" \u2022 "_s;

QString volume_full()
{
    return vellora::tr("Volume 100%", "音量100%");
}

QString resolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

void PlaybackController::_connect_exclusive_player()
{
    // The player reports on the GUI thread (it drains its stream's events there), in order. Its
    // reports count only while the exclusive mode is chosen: stopping it from shared mode must not
    // move the shared transport bar.
    connect(exclusive_, &ExclusivePlayer::positionChanged, this, [this](qint64 position) {
        if (_is_exclusive_mode())
            _position_changed(position);
    });
    connect(exclusive_, &ExclusivePlayer::durationChanged, this, [this](qint64 duration) {
        if (_is_exclusive_mode())
            _duration_changed(duration);
    });
    connect(exclusive_, &ExclusivePlayer::stateChanged, this, &PlaybackController::_exclusive_state_changed);
    connect(exclusive_, &ExclusivePlayer::mediaEnded, this, [this] {
        if (_is_exclusive_mode())
            _handle_track_finished();
    });
    connect(exclusive_, &ExclusivePlayer::errorOccurred, this, &PlaybackController::_exclusive_error);
    connect(exclusive_, &ExclusivePlayer::gaplessTransition, this,
            &PlaybackController::_exclusive_gapless_transition);
}

void PlaybackController::_start_exclusive(const TrackPtr &track)
{
    exclusive_->set_source(track->path);
    exclusive_->set_gain(replaygain_for(track).factor);
    if (track->is_cue_track())
        exclusive_->set_playback_range(track->cue_start_ms, track->cue_end_ms);
    exclusive_->play();
    const QString format = exclusive_->output_format_text();
    const QString conversion = exclusive_->conversion_note();
    w_.output_note_label->setText(output_text::exclusive_name() + BULLET + format + BULLET + conversion +
                                  BULLET + volume_full());
    window_.show_status(vellora::tr("Exclusive output", "排他出力") + u": "_s + format + BULLET + conversion,
                        5000);
}

void PlaybackController::_pause_exclusive()
{
    exclusive_->pause();
}

void PlaybackController::_resume_exclusive()
{
    try {
        exclusive_->play();
    } catch (const UserError &error) {
        _fallback_and_resume_shared(error.message());
        return;
    }
    _prepare_gapless_next();
}

void PlaybackController::_seek_exclusive(qint64 source_position)
{
    try {
        exclusive_->set_position(source_position);
    } catch (const UserError &error) {
        _fallback_and_resume_shared(error.message());
        return;
    }
    _prepare_gapless_next();
}

void PlaybackController::_select_exclusive_device(int index)
{
    if (index < 0 || index >= int(exclusive_devices_.size()))
        return;
    const ExclusiveOutputDevice device = exclusive_devices_[std::size_t(index)];
    try {
        exclusive_->set_device(device.index);
    } catch (const UserError &error) {
        _fallback_and_resume_shared(error.message());
        return;
    }
    window_.settings().setValue(QString::fromLatin1(key::WASAPI_DEVICE_NAME), device.name);
    _write_exclusive_output_note(device);
    window_.show_status(output_text::exclusive_output_status() + device.name, 4000);
}

void PlaybackController::_refresh_exclusive_devices()
{
    const QString saved = SettingsReader(window_.settings()).wasapi_device_name();
    std::optional<QString> failure;
    {
        const QSignalBlocker blocker(w_.device_combo);
        w_.device_combo->clear();
        w_.device_combo->setEnabled(true);
        exclusive_devices_ = wasapi_output_devices();
        int selected = 0;
        for (int i = 0; i < int(exclusive_devices_.size()); ++i) {
            w_.device_combo->addItem(exclusive_devices_[std::size_t(i)].name);
            if (exclusive_devices_[std::size_t(i)].name == saved)
                selected = i;
        }
        if (exclusive_devices_.empty()) {
            w_.device_combo->addItem(output_text::no_exclusive_output());
            w_.device_combo->setEnabled(false);
            _set_exclusive_device(std::nullopt, failure);
            w_.output_note_label->setText(output_text::exclusive_unavailable());
        } else {
            w_.device_combo->setCurrentIndex(selected);
            const ExclusiveOutputDevice &device = exclusive_devices_[std::size_t(selected)];
            _set_exclusive_device(device.index, failure);
            _write_exclusive_output_note(device);
        }
    }
    // A playing player restarts on a changed device; when that fails, the user is told and
    // playback goes on in shared mode, as when a device is chosen by hand.
    if (failure)
        _fallback_and_resume_shared(*failure);
}

void PlaybackController::_set_exclusive_device(std::optional<int> index, std::optional<QString> &failure)
{
    try {
        exclusive_->set_device(index);
    } catch (const UserError &error) {
        failure = error.message();
    }
}

void PlaybackController::_write_exclusive_output_note(const ExclusiveOutputDevice &device)
{
    if (_exclusive_playing() || _exclusive_paused()) {
        w_.output_note_label->setText(output_text::exclusive_name() + BULLET +
                                      exclusive_->output_format_text() + BULLET +
                                      exclusive_->conversion_note() + BULLET + volume_full());
        return;
    }
    const QString rate =
        device.default_rate > 0
            ? vellora::tr("Default %1 kHz", "既定 %1 kHz").arg(khz_figure(device.default_rate))
            : vellora::tr("Automatic rate", "レート自動");
    w_.output_note_label->setText(output_text::exclusive_name() + BULLET + rate + BULLET +
                                  vellora::tr("Up to %1 ch", "最大 %1 ch").arg(device.channels) + BULLET +
                                  volume_full());
}

void PlaybackController::_show_exclusive_device_note()
{
    const int index = w_.device_combo->currentIndex();
    if (index >= 0 && index < int(exclusive_devices_.size()))
        _write_exclusive_output_note(exclusive_devices_[std::size_t(index)]);
}

void PlaybackController::_queue_exclusive_next(const TrackPtr &next)
{
    // Only a running stream can take a successor; a paused or stopped one (or one being closed for
    // a pause or a seek right now) prepares it again when it resumes, so only a refusal of the
    // format itself is worth telling.
    if (!exclusive_->queue_source(next->path, replaygain_for(next).factor) && exclusive_->stream_open())
        window_.show_status(output_text::different_format_next(), 5000);
}

void PlaybackController::_stop_exclusive()
{
    exclusive_->stop();
}

void PlaybackController::_clear_exclusive_queue()
{
    exclusive_->clear_queued_source();
}

bool PlaybackController::_exclusive_playing() const
{
    return exclusive_->state() == PlayerState::Playing;
}

bool PlaybackController::_exclusive_paused() const
{
    return exclusive_->state() == PlayerState::Paused;
}

qint64 PlaybackController::_exclusive_position() const
{
    return exclusive_->position();
}

qint64 PlaybackController::_exclusive_duration() const
{
    return exclusive_->duration();
}

// --- Reports of the exclusive player ------------------------------------------------------------

void PlaybackController::_exclusive_state_changed(PlayerState state)
{
    if (_is_exclusive_mode())
        _show_playing_state(state == PlayerState::Playing);
}

void PlaybackController::_exclusive_error(const QString &message)
{
    if (!_is_exclusive_mode())
        return;
    _fallback_and_resume_shared(message);
}

void PlaybackController::_exclusive_gapless_transition(const QString &path)
{
    if (!w_.gapless_check->isChecked() || !_is_exclusive_mode() || !_exclusive_playing())
        return;
    const std::optional<TrackPtr> next =
        playback_order_.next_track(window_.play_order_tracks(), current_track_, true);
    if (!next)
        return;
    if (resolved(path) != resolved((*next)->path))
        return;
    const int row = _row_for_track(*next);
    if (row < 0)
        return;
    current_track_ = *next;
    current_row_ = row;
    cue_segment_end_pending_ = false;
    show_track(current_track_);
    window_.table().select_only_row(row);
    Q_EMIT trackStarted(row);
    _prepare_gapless_next();
}

} // namespace vellora
