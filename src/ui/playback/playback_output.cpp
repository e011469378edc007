// The output side of playback: the device list and its note, the output mode and the volume
// controls, the play-order, repeat and gapless options, the shared-mode gapless preload, and the
// fall-back from exclusive to shared output.
#include "audio/output_texts.h"
#include "audio/shared_playback.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/dialogs.h"
#include "ui/playback/playback_controller.h"
#include "ui/playback/seek_slider.h"
#include "ui/window/main_window.h"

#include <QAudioDevice>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMediaDevices>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Separator between the parts of the output note; its surrounding spaces are part of the string,
// so callers join parts with it directly.
const QString BULLET = u" \u2022 "_s;

QString rate_text(const QAudioDevice &device)
{
    // The device's preferred, minimum and maximum sample rates all go to
    // output_text::shared_rate_text, which forms the text.
    return output_text::shared_rate_text(device.preferredFormat().sampleRate(), device.minimumSampleRate(),
                                         device.maximumSampleRate());
}

QString channel_text(const QAudioDevice &device)
{
    const int channels = device.maximumChannelCount();
    // A count of zero or below is shown as unknown rather than as "Up to 0 ch".
    if (channels <= 0)
        return vellora::tr("Channels unknown", "ch不明");
    return vellora::tr("Up to %1 ch", "最大 %1 ch").arg(channels);
}

} // namespace

// --- Devices --------------------------------------------------------------------------------------

void PlaybackController::refresh_audio_devices()
{
    // In exclusive mode the list is filled by _refresh_exclusive_devices instead, and
    // audio_devices_ is left as it was.
    if (_is_exclusive_mode()) {
        _refresh_exclusive_devices();
        return;
    }
    // The saved device is stored as the hex form of its id, so it is matched below against each
    // device's id().toHex().
    const QString saved = SettingsReader(window_.settings()).device_id();
    // The combo's signals stay blocked while it is cleared and refilled, so these index changes
    // never reach select_audio_device, which would write the setting and restart playback.
    const QSignalBlocker blocker(w_.device_combo);
    w_.device_combo->clear();
    w_.device_combo->setEnabled(true);
    // audio_devices_ keeps the same order as the combo rows, so a combo index is an index into
    // this list; _poll_audio_devices also compares against it.
    audio_devices_ = QMediaDevices::audioOutputs();
    const QByteArray default_id = QMediaDevices::defaultAudioOutput().id();
    // The first device is chosen when nothing is saved or the saved id is gone; if several devices
    // matched, the last match would win.
    int selected = 0;
    for (int i = 0; i < audio_devices_.size(); ++i) {
        const QAudioDevice &device = audio_devices_[i];
        // The default output gets a prefix, so its row reads as "Default • " followed by its
        // description.
        const QString prefix = device.id() == default_id ? vellora::tr("Default • ", "既定 • ") : QString();
        w_.device_combo->addItem(prefix + device.description());
        if (!saved.isEmpty() && QString::fromLatin1(device.id().toHex()) == saved)
            selected = i;
    }
    // With no devices only the disabled placeholder row remains; shared_ keeps the device it had
    // and the note is not rewritten.
    if (audio_devices_.isEmpty()) {
        w_.device_combo->addItem(vellora::tr("No output devices", "出力デバイスがありません"));
        w_.device_combo->setEnabled(false);
        return;
    }
    // Because signals are blocked, the choice is pushed to shared_ and to the note here, not
    // through select_audio_device.
    w_.device_combo->setCurrentIndex(selected);
    shared_->set_device(audio_devices_[selected]);
    _write_shared_output_note(audio_devices_[selected]);
}

void PlaybackController::_poll_audio_devices()
{
    // Exclusive devices are not watched by this poll.
    if (_is_exclusive_mode())
        return;
    const QList<QAudioDevice> now = QMediaDevices::audioOutputs();
    // Two entries count as the same only when both id and description match, so a renamed device
    // also triggers a refresh.
    const auto same = [](const QAudioDevice &a, const QAudioDevice &b) {
        return a.id() == b.id() && a.description() == b.description();
    };
    // The four-iterator std::equal also compares lengths, so an added or removed device refreshes
    // the list; order counts too, so two devices swapping places refreshes as well.
    if (!std::equal(now.begin(), now.end(), audio_devices_.begin(), audio_devices_.end(), same))
        refresh_audio_devices();
}

void PlaybackController::_write_shared_output_note(const QAudioDevice &device)
{
    // The note is the shared-mode text, the rate text and the channel text, joined by BULLET.
    w_.output_note_label->setText(output_text::shared_mode_note() + BULLET + rate_text(device) + BULLET +
                                  channel_text(device));
}

void PlaybackController::select_audio_device(int index)
{
    if (_is_exclusive_mode()) {
        _select_exclusive_device(index);
        return;
    }
    // Indexes outside audio_devices_ are ignored, such as the placeholder row shown when no device
    // exists.
    if (index < 0 || index >= audio_devices_.size())
        return;
    const QAudioDevice device = audio_devices_[index];
    SharedPlayer *player = shared_->player();
    // State and position are read before set_device, since switching the device can change them.
    const bool was_playing = player->playback_state() == QMediaPlayer::PlayingState;
    // A start on its way goes on towards its own place, not to where the engine stands meanwhile.
    const bool starting = shared_->starting();
    // During a start in progress this is where the start is headed, not where the engine stands
    // meanwhile.
    const qint64 position = shared_->intended_position();
    shared_->set_device(device);
    _write_shared_output_note(device);
    // Stored in the same hex form that refresh_audio_devices compares against.
    window_.settings().setValue(QString::fromLatin1(key::DEVICE_ID),
                                QString::fromLatin1(device.id().toHex()));
    // A start in progress is reissued with play_from on the same source; otherwise a playing track
    // is put back at its place and resumed. A paused or stopped player stays as it is on the new
    // device.
    if (was_playing && starting) {
        shared_->play_from(player->source(), position);
    } else if (was_playing) {
        shared_->seek(position);
        player->play();
    }
    window_.show_status(vellora::tr("Audio output: ", "音声出力: ") + device.description(), 4000);
}

// --- Output mode and volume ---------------------------------------------------------------------

void PlaybackController::_output_mode_selected()
{
    // Playback stops before anything changes, and nothing is resumed afterwards, so a mode switch
    // never carries a track from one engine to the other.
    stop_playback();
    // The combo's item data holds the mode's name; output_mode_from_name turns it into the enum,
    // and output_mode_name writes the same name to the settings.
    const OutputMode mode = output_mode_from_name(w_.output_mode_combo->currentData().toString());
    window_.settings().setValue(QString::fromLatin1(key::OUTPUT_MODE), output_mode_name(mode));
    exclusive_mode_ = mode == OutputMode::Exclusive;
    // The volume widgets follow the new flag first, then the device list is refilled for the new
    // mode.
    apply_output_mode_ui();
    refresh_audio_devices();
    window_.show_status(vellora::tr("Playback mode: ", "再生モード: ") + w_.output_mode_combo->currentText(),
                        4000);
}

void PlaybackController::apply_output_mode_ui()
{
    const bool exclusive = _is_exclusive_mode();
    // In exclusive mode the slider is only disabled and keeps its value, so that value applies
    // again once shared mode returns.
    w_.volume_slider->setEnabled(!exclusive);
    if (exclusive) {
        w_.volume_label->setText(vellora::tr("Fixed volume", "音量固定"));
        w_.volume_slider->setToolTip(
            vellora::tr("Volume is fixed at 100% in exclusive mode for bit-perfect output.",
                        "ビットパーフェクト送出のため、排他モードでは100%固定です。"));
        return;
    }
    w_.volume_label->setText(vellora::tr("Volume", "音量"));
    w_.volume_slider->setToolTip(QString());
    // The slider's current value is applied again to the shared engine, for instance after coming
    // back from exclusive mode.
    _shared_volume_changed(w_.volume_slider->value());
}

// --- Play order, repeat and gapless ---------------------------------------------------------------

void PlaybackController::_playback_options_selected()
{
    // The old order is read before configure, so that a switch into shuffle can be detected.
    const QString previous_order = playback_order_.order_mode();
    const QString order = w_.play_order_combo->currentData().toString();
    const QString repeat = w_.repeat_combo->currentData().toString();
    playback_order_.configure(order, repeat);
    window_.settings().setValue(QString::fromLatin1(key::PLAY_ORDER), order);
    window_.settings().setValue(QString::fromLatin1(key::REPEAT), repeat);
    // A new shuffle begins from the current track only on entering shuffle; choosing shuffle
    // again, or changing only the repeat, keeps the existing sequence.
    if (previous_order != u"shuffle" && playback_order_.order_mode() == u"shuffle" && current_track_)
        playback_order_.begin(window_.play_order_tracks(), current_track_);
    // What follows may have changed, paused or not: a successor prepared for the old order would
    // be heard when playback goes on.
    if (_playback_under_way())
        _prepare_gapless_next();
    window_.show_status(vellora::tr("Play order: %1 / Repeat: %2", "再生順: %1 / リピート: %2")
                            .arg(w_.play_order_combo->currentText(), w_.repeat_combo->currentText()),
                        4000);
}

void PlaybackController::_gapless_toggled(bool enabled)
{
    // Disabling gapless, or enabling it while nothing is under way, drops the prepared successor
    // in both engines.
    window_.settings().setValue(QString::fromLatin1(key::GAPLESS), enabled);
    if (enabled && _playback_under_way()) {
        _prepare_gapless_next();
    } else {
        _clear_shared_preload();
        _clear_exclusive_queue();
    }
    window_.show_status(enabled
                            ? vellora::tr("Gapless playback enabled.", "ギャップレス再生をオンにしました。")
                            : vellora::tr("Gapless playback disabled.", "ギャップレス再生をオフにしました。"),
                        4000);
}

// Keeps at most one successor prepared, in the engine of the current mode, and clears whatever the
// other engine holds.
void PlaybackController::_prepare_gapless_next()
{
    const auto clear_both = [this] {
        _clear_shared_preload();
        _clear_exclusive_queue();
    };
    // With gapless off or no current track, neither engine keeps a successor.
    if (!w_.gapless_check->isChecked() || !current_track_) {
        clear_both();
        return;
    }
    const std::optional<TrackPtr> next =
        playback_order_.peek_next(window_.play_order_tracks(), current_track_, true);
    if (!next || current_track_->is_cue_track() || (*next)->is_cue_track()) {
        clear_both(); // segments of a disc image never play gaplessly
        return;
    }
    // In exclusive mode the successor is queued in the exclusive engine, and any shared preload is
    // dropped.
    if (_is_exclusive_mode()) {
        _clear_shared_preload();
        _queue_exclusive_next(*next);
        return;
    }
    _clear_exclusive_queue();
    // When the same successor is already preloaded it is not loaded again, so a repeated call
    // leaves that preload as it is.
    if (preloaded_track_ == *next)
        return;
    shared_->preload(SharedPlayback::file_url((*next)->path));
    // The preload starts at the successor's own ReplayGain level under the current order;
    // replaygain_values_changed updates it if the values change later.
    shared_->set_preload_gain(shared_volume_factor(replaygain_for(*next)));
    // Marks which track the preload belongs to; _activate_shared_preload and _file_in_use compare
    // against it.
    preloaded_track_ = *next;
}

bool PlaybackController::_activate_shared_preload(const TrackPtr &track)
{
    // The call fails unless this exact track is the one preloaded, so the caller can start it the
    // ordinary way.
    if (!track || preloaded_track_ != track)
        return false;
    // Cleared before activation, so the same preload cannot be taken twice.
    preloaded_track_.reset();
    SharedPlayer *next = shared_->preload_player();
    // When the preloaded player does not know its duration yet, the record's value is used: 0 from
    // the player and 245000 in the record gives a range of 0 to 245000; a negative value clamps to
    // 0.
    const qint64 duration = next->duration() > 0 ? next->duration() : track->duration_ms;
    w_.seek_slider->setRange(0, int(std::max<qint64>(0, duration)));
    w_.seek_slider->setValue(0);
    w_.elapsed_label->setText(u"0:00"_s);
    _set_remaining(duration);
    shared_->activate_preload();
    // Started ahead of the old file's end, it reported its playing state while it was not heard.
    _playback_state_changed(shared_->player()->playback_state());
    return true;
}

void PlaybackController::_clear_shared_preload()
{
    shared_->clear_preload();
    preloaded_track_.reset();
}

// --- Falling back to shared output ---------------------------------------------------------------

void PlaybackController::_fallback_to_shared(const QString &reason)
{
    _stop_exclusive();
    {
        // Signals are blocked so that moving the combo does not run _output_mode_selected, which
        // would stop playback again and show its own status.
        const QSignalBlocker blocker(w_.output_mode_combo);
        // findData gives -1 when no shared item exists; std::max turns that into the first row.
        w_.output_mode_combo->setCurrentIndex(
            std::max(0, w_.output_mode_combo->findData(output_mode_name(OutputMode::Shared))));
    }
    window_.settings().setValue(QString::fromLatin1(key::OUTPUT_MODE), output_mode_name(OutputMode::Shared));
    // These are the same steps _output_mode_selected takes: the flag, the volume widgets, then the
    // device list.
    exclusive_mode_ = false;
    apply_output_mode_ui();
    refresh_audio_devices();
    window_.dialogs().warn(&window_, output_text::fallback_title(),
                           reason + u"\n\n"_s + output_text::fallback_note());
}

void PlaybackController::_fallback_and_resume_shared(const QString &reason)
{
    // The position is read before _fallback_to_shared stops the exclusive engine.
    const qint64 position = _exclusive_position();
    _fallback_to_shared(reason);
    // With no current track the switch happens, but nothing is resumed.
    if (!current_track_)
        return;
    // The shared engine's start inside a file is heard only once it stands there, which a seek
    // shortly after an ordinary start does not guarantee.
    shared_->play_from(SharedPlayback::file_url(current_track_->path), std::max<qint64>(0, position));
    // The successor is prepared again, now as a shared preload.
    _prepare_gapless_next();
}

} // namespace vellora
