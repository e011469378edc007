// Playback control: starting rows, play/pause, stop, next and previous, the end of a track or of
// a CUE segment, the engine's reports, seeking and the volume.
#include "ui/playback/playback_controller.h"
#include "ui/playback/transport_names.h"

#include "audio/exclusive_player.h"
#include "audio/media_backend.h"
#include "audio/output_devices.h"
#include "audio/shared_playback.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/playback/seek_slider.h"
#include "ui/playback/seek_visualizer.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/widgets/backdrop.h"
#include "ui/window/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// The true minus sign, placed before the remaining time.
const QString MINUS = u"\u2212"_s;
const QString PLAY_TEXT = u"▶"_s;
const QString PAUSE_TEXT = u"\u275a\u275a"_s;
// play_previous restarts the current track when playback is more than this far into it, and goes
// to the previous track otherwise.
constexpr qint64 RESTART_THRESHOLD_MS = 5000;
// Some multimedia backends (Qt 6.4 on PulseAudio) never report a change of the output list; it is
// compared with the shown one this often.
constexpr int DEVICE_POLL_MS = 1000;

} // namespace

// Two engines are built here: the shared playback, which has two players, and the exclusive
// player. The timer polls the output list. exclusive_mode_ comes from the stored output mode, not
// from the combo box.
PlaybackController::PlaybackController(MainWindow &window, const PlaybackWidgets &widgets)
    : window_(window), w_(widgets), shared_(make_shared_playback(this)),
      exclusive_(new ExclusivePlayer(this)), media_devices_(new QMediaDevices(this)),
      device_poll_(new QTimer(this))
{
    // The visualizer gets both engines. It asks the lambda each time which one is in use.
    visualizer_ = new SeekVisualizer(
        *w_.seek_slider, *exclusive_, *shared_, [this] { return _is_exclusive_mode(); }, this);
    device_poll_->setInterval(DEVICE_POLL_MS);
    // The times change every second while playing: they repaint alone, not the window behind them.
    new BackdropFilter(*w_.elapsed_label);
    new BackdropFilter(*w_.remaining_label);
    // The ReplayGain settings are loaded once, from the window's settings object.
    replaygain_.set_settings(ReplayGainSettings::load(window_.settings()));
    exclusive_mode_ = SettingsReader(window_.settings()).output_mode() == OutputMode::Exclusive;
}

PlaybackController::~PlaybackController() = default;

void PlaybackController::connect_signals()
{
    connect(w_.previous_button, &QPushButton::clicked, this, &PlaybackController::play_previous);
    connect(w_.play_button, &QPushButton::clicked, this, &PlaybackController::toggle_playback);
    connect(w_.stop_button, &QPushButton::clicked, this, &PlaybackController::stop_playback);
    connect(w_.next_button, &QPushButton::clicked, this, &PlaybackController::play_next);
    connect(w_.seek_slider, &SeekSlider::seekRequested, this, &PlaybackController::seek_to);
    connect(w_.seek_slider, &QSlider::sliderPressed, this, &PlaybackController::_slider_pressed);
    connect(w_.seek_slider, &QSlider::sliderReleased, this, &PlaybackController::_slider_released);
    connect(w_.seek_slider, &QSlider::sliderMoved, this,
            [this](int value) { set_label_text(*w_.elapsed_label, format_duration(value)); });
    connect(w_.volume_slider, &QSlider::valueChanged, this, &PlaybackController::_shared_volume_changed);
    connect(w_.output_mode_combo, &QComboBox::currentIndexChanged, this,
            &PlaybackController::_output_mode_selected);
    connect(w_.device_combo, &QComboBox::currentIndexChanged, this, &PlaybackController::select_audio_device);
    connect(w_.play_order_combo, &QComboBox::currentIndexChanged, this,
            &PlaybackController::_playback_options_selected);
    connect(w_.repeat_combo, &QComboBox::currentIndexChanged, this,
            &PlaybackController::_playback_options_selected);
    connect(w_.gapless_check, &QCheckBox::toggled, this, &PlaybackController::_gapless_toggled);
    connect(media_devices_, &QMediaDevices::audioOutputsChanged, this,
            &PlaybackController::refresh_audio_devices);
    connect(device_poll_, &QTimer::timeout, this, &PlaybackController::_poll_audio_devices);
    // The poll starts here and runs every DEVICE_POLL_MS, next to the audioOutputsChanged
    // connection above.
    device_poll_->start();
    // Both shared players get the same handlers; _connect_shared_player filters out the reports
    // that must not be heard.
    _connect_shared_player(shared_->players(0));
    _connect_shared_player(shared_->players(1));
    _connect_exclusive_player();
    // The successor is checked once more right before it starts ahead of the current file's end.
    connect(shared_, &SharedPlayback::handoverDue, this, [this] {
        if (!_is_exclusive_mode())
            _prepare_gapless_next();
    });
    connect(shared_, &SharedPlayback::startAbandoned, this, [this](qint64 position) {
        // startAbandoned gives a position in the source file, which is converted to the track's
        // own time before it is shown.
        window_.show_status(vellora::tr("This file cannot be sought; it plays on from %1.",
                                        "このファイルはシークできません。%1 から再生を続けます。")
                                .arg(format_duration(_relative_track_position(position))),
                            8000);
    });
    connect(this, &PlaybackController::sharedSamplesCleared, visualizer_,
            &SeekVisualizer::clear_shared_samples);

    SpreadsheetTableView *table = &window_.table();
    connect(table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // A click only shows the track in the now-playing panel; playback is not touched. The row
        // check skips an index beyond the model's rows.
        if (index.isValid() && index.row() < window_.model().rowCount())
            show_track(window_.model().tracks()[index.row()]);
    });
    connect(table, &SpreadsheetTableView::ratingChanged, this, &PlaybackController::save_playback_rating);
    connect(window_.statusBar(), &QStatusBar::messageChanged, this,
            &PlaybackController::_status_message_changed);
}

void PlaybackController::_connect_shared_player(SharedPlayer *player)
{
    // Both players report to the same handlers; whichever is the preload player at the moment is
    // not heard, so its reports never reach the transport bar.
    connect(player, &SharedPlayer::positionChanged, this, [this, player](qint64 position) {
        if (!shared_->is_preload(player))
            _position_changed(position);
    });
    connect(player, &SharedPlayer::durationChanged, this, [this, player](qint64 duration) {
        if (!shared_->is_preload(player))
            _duration_changed(duration);
    });
    connect(player, &SharedPlayer::playbackStateChanged, this,
            [this, player](QMediaPlayer::PlaybackState state) {
                if (!shared_->is_preload(player))
                    _playback_state_changed(state);
            });
    connect(player, &SharedPlayer::mediaStatusChanged, this,
            [this, player](QMediaPlayer::MediaStatus status) {
                // Position, duration and state reports are taken from any player that is not the
                // preload one. Media status is taken only from the current player, and errors are
                // handled for every player.
                if (shared_->is_current(player))
                    _media_status_changed(status);
            });
    connect(player, &SharedPlayer::errorOccurred, this,
            [this, player](QMediaPlayer::Error error, const QString &text) {
                _playback_error(player, error, text);
            });
}

// --- Position mapping --------------------------------------------------------------------------

qint64 PlaybackController::_relative_track_position(qint64 source_position) const
{
    // For a CUE track the position counts from its start in the image: cue_start_ms 60000 and a
    // source position of 75000 give 15000. A position before the start becomes 0.
    if (current_track_ && current_track_->is_cue_track())
        return std::max<qint64>(0, source_position - current_track_->cue_start_ms);
    return std::max<qint64>(0, source_position);
}

qint64 PlaybackController::_source_position_for_track(qint64 track_position) const
{
    // The reverse of _relative_track_position: a track position of 15000 with cue_start_ms 60000
    // gives 75000. A negative position counts as 0.
    if (current_track_ && current_track_->is_cue_track())
        return current_track_->cue_start_ms + std::max<qint64>(0, track_position);
    return std::max<qint64>(0, track_position);
}

qint64 PlaybackController::_display_track_duration(qint64 engine_duration) const
{
    // For a CUE track the engine reports the length of the whole image, so the track's own
    // duration_ms is used instead.
    if (current_track_ && current_track_->is_cue_track())
        return std::max<qint64>(0, current_track_->duration_ms);
    return std::max<qint64>(0, engine_duration);
}

qint64 PlaybackController::_engine_position() const
{
    return _is_exclusive_mode() ? _exclusive_position() : shared_->player()->position();
}

qint64 PlaybackController::_engine_duration() const
{
    return _is_exclusive_mode() ? _exclusive_duration() : shared_->player()->duration();
}

int PlaybackController::_row_for_track(const TrackPtr &track) const
{
    if (!track)
        return -1;
    const std::vector<TrackPtr> &tracks = window_.model().tracks();
    // Rows are matched by pointer identity, not by path, so two entries for the same file are
    // different tracks. The first match wins, and a track not in the model gives -1.
    const auto it = std::find(tracks.begin(), tracks.end(), track);
    return it == tracks.end() ? -1 : int(it - tracks.begin());
}

bool PlaybackController::playback_is_active() const
{
    if (_is_exclusive_mode())
        return _exclusive_playing();
    return shared_->player()->playback_state() == QMediaPlayer::PlayingState;
}

bool PlaybackController::_playback_under_way() const
{
    if (_is_exclusive_mode())
        return _exclusive_playing() || _exclusive_paused();
    const SharedPlayer *player = shared_->player();
    // In shared mode, paused counts as under way. A stopped player, or one with no source, does
    // not.
    return player->playback_state() != QMediaPlayer::StoppedState && !player->source().isEmpty();
}

bool PlaybackController::_is_exclusive_mode() const
{
    // The stored mode decides; the combo box only shows it and writes a choice into the settings.
    // It is read from the settings at start and kept beside them wherever it is written.
    return exclusive_mode_;
}

// --- Starting, pausing and stopping -----------------------------------------------------------

void PlaybackController::play_row(int row, bool restart_order)
{
    const std::vector<TrackPtr> &tracks = window_.model().tracks();
    // Nothing starts in edit mode, or for a row outside the model.
    if (window_.edit_mode() || row < 0 || row >= int(tracks.size()))
        return;
    // A row is skipped only when the model flags it as missing and the file is really absent. The
    // search goes forward from that row, and the first usable row is played through recursion.
    // When none is left, playback stops.
    if (window_.model().is_missing_row(row) && !QFileInfo::exists(tracks[row]->path)) {
        // A file on a drive that is not there: the next row that has its file plays instead.
        window_.show_status(vellora::tr("Skipped \"%1\": the file was not found.",
                                        "「%1」はファイルが見つからないため飛ばしました。")
                                .arg(tracks[row]->filename),
                            6000);
        for (int next = row + 1; next < int(tracks.size()); ++next) {
            if (!window_.model().is_missing_row(next) || QFileInfo::exists(tracks[next]->path)) {
                play_row(next, restart_order);
                return;
            }
        }
        stop_playback();
        return;
    }
    const TrackPtr track = tracks[row];
    // The current track and row are set before either engine starts, so the reports that starting
    // causes already refer to the new track.
    current_row_ = row;
    current_track_ = track;
    Q_EMIT sharedSamplesCleared();
    cue_segment_end_pending_ = false;
    // restart_order rebuilds the play order so it begins at this track. Next and previous pass
    // false, which keeps the order that is running.
    if (restart_order)
        playback_order_.begin(window_.play_order_tracks(), track);

    // In exclusive mode the shared engine's current file and its preload are let go first. If the
    // exclusive start throws a UserError, the track plays through the shared engine, after the
    // message goes to _fallback_to_shared.
    if (_is_exclusive_mode()) {
        shared_->release_current();
        _clear_shared_preload();
        try {
            _start_exclusive(track);
        } catch (const UserError &error) {
            _fallback_to_shared(error.message());
            _play_shared(track);
        }
    } else {
        _stop_exclusive();
        // In shared mode a preload that is ready for this track is used. Otherwise the preload is
        // cleared and the track plays from the start.
        if (!_activate_shared_preload(track)) {
            _clear_shared_preload();
            _play_shared(track);
        }
    }

    show_track(track);
    window_.table().select_only_row(row);
    Q_EMIT trackStarted(row);
    // A successor is prepared after every start, so the next track can follow without a gap.
    _prepare_gapless_next();
}

void PlaybackController::_play_shared(const TrackPtr &track)
{
    // The gain comes from the track's ReplayGain values. A CUE track starts at its offset inside
    // the image.
    shared_->set_gain(shared_volume_factor(replaygain_for(track)));
    shared_->play_from(SharedPlayback::file_url(track->path),
                       track->is_cue_track() ? track->cue_start_ms : 0);
}

void PlaybackController::toggle_playback()
{
    if (window_.edit_mode())
        return;
    const auto table_row = [this] {
        const QModelIndex index = window_.table().currentIndex();
        // When the table has no current index, row 0 is used.
        return index.isValid() ? index.row() : 0;
    };
    if (_is_exclusive_mode()) {
        if (_exclusive_playing()) {
            _pause_exclusive();
        } else if (_exclusive_paused()) {
            _resume_exclusive();
        } else {
            const int rows = window_.model().rowCount();
            // From a stop, the last current row plays if it is still inside the table; otherwise
            // the table's current row plays.
            play_row(current_row_ >= 0 && current_row_ < rows ? current_row_ : table_row());
        }
        return;
    }
    SharedPlayer *player = shared_->player();
    switch (player->playback_state()) {
    case QMediaPlayer::PlayingState:
        player->pause();
        break;
    case QMediaPlayer::PausedState:
        if (!player->source().isEmpty()) {
            player->play();
            break;
        }
        // A paused player that has no source is treated as stopped.
        [[fallthrough]];
    case QMediaPlayer::StoppedState:
        // The current track's row is looked up again by identity. If the track has left the table
        // the row is -1, and play_row then does nothing.
        play_row(current_track_ ? _row_for_track(current_track_) : table_row());
        break;
    }
}

void PlaybackController::stop_playback()
{
    cue_segment_end_pending_ = false;
    // The sources are let go and the ratings held back are written before the display is reset.
    // The final signals tell listeners that playback stands at 0 and has stopped.
    _release_playback_sources();
    _flush_pending_playback_ratings(true);
    playback_order_.reset();
    w_.seek_slider->setValue(0);
    set_label_text(*w_.elapsed_label, u"0:00"_s);
    // After a stop, the remaining label shows the track's full length when it is known, and 0:00
    // otherwise.
    if (current_track_ && current_track_->duration_ms > 0)
        _set_remaining(current_track_->duration_ms);
    else
        set_label_text(*w_.remaining_label, u"0:00"_s);
    w_.play_button->setText(PLAY_TEXT);
    name_play_button(w_.play_button, false);
    if (_is_exclusive_mode())
        _show_exclusive_device_note();
    Q_EMIT playingChanged(false);
    Q_EMIT positionReported(0, 0);
}

void PlaybackController::_release_playback_sources()
{
    _sync_visualizer_playback(false);
    Q_EMIT sharedSamplesCleared();
    visualizer_->release();
    shared_->release_current();
    _stop_exclusive();
    _clear_shared_preload();
    // Each engine has let go of its files when its call returns: no events need to run for it.
}

void PlaybackController::forget_current_track()
{
    current_track_.reset();
    current_row_ = -1;
}

void PlaybackController::tracks_changed()
{
    if (!current_track_)
        return;
    current_row_ = _row_for_track(current_track_);
    // The row is always refreshed. The rest applies only while playback is under way.
    if (!_playback_under_way())
        return;
    if (current_row_ < 0) {
        // A current track that has left the table is stopped and forgotten while it plays. While
        // paused it keeps the track, with the row at -1.
        if (playback_is_active()) {
            stop_playback();
            forget_current_track();
        }
        return;
    }
    // The shuffle order is rebuilt from the changed tracks, starting at the current one, but only
    // while playing.
    if (playback_order_.order_mode() == u"shuffle" && playback_is_active())
        playback_order_.begin(window_.play_order_tracks(), current_track_);
    // Paused too: the successor prepared before the change would be heard when playback goes on.
    _prepare_gapless_next();
}

// --- Next, previous and the end of a track ----------------------------------------------------

void PlaybackController::play_next()
{
    if (!window_.edit_mode())
        _advance_playback(false);
}

void PlaybackController::play_previous()
{
    if (window_.edit_mode())
        return;
    // 7 seconds into a track restarts it, and 3 seconds goes to the previous one. Exactly 5000 ms
    // also goes to the previous track.
    if (_relative_track_position(_engine_position()) > RESTART_THRESHOLD_MS) {
        seek_to(0);
        return;
    }
    const std::vector<TrackPtr> tracks = window_.play_order_tracks();
    if (tracks.empty())
        return;
    const std::optional<TrackPtr> previous =
        playback_order_.previous_track(tracks, current_track_ ? std::optional(current_track_) : std::nullopt);
    // No previous track, or one that is no longer in the model, leaves playback as it is.
    if (!previous)
        return;
    if (const int row = _row_for_track(*previous); row >= 0)
        play_row(row, false);
}

void PlaybackController::_advance_playback(bool automatic)
{
    // While a filter is active, the rows it shows.
    const std::vector<TrackPtr> tracks = window_.play_order_tracks();
    if (tracks.empty())
        return;
    if (!current_track_) {
        const QModelIndex index = window_.table().currentIndex();
        // With no current track, playback starts at the table's current row if that row is
        // visible. Otherwise it starts at the first track of the play order.
        play_row(index.isValid() && !window_.table().isRowHidden(index.row())
                     ? index.row()
                     : _row_for_track(tracks.front()));
        return;
    }
    // automatic tells the order whether the track ended by itself or the user asked for the next
    // one. An empty result ends playback and shows a message.
    const std::optional<TrackPtr> next = playback_order_.next_track(tracks, current_track_, automatic);
    if (!next) {
        stop_playback();
        window_.show_status(
            vellora::tr("Reached the end of the playlist.", "プレイリストの最後まで再生しました。"), 5000);
        return;
    }
    if (const int row = _row_for_track(*next); row >= 0)
        play_row(row, false);
}

void PlaybackController::_handle_track_finished()
{
    // A finish reported while one is already being handled is ignored. The flag is cleared once
    // the advance returns.
    if (handling_track_end_)
        return;
    handling_track_end_ = true;
    _advance_playback(true);
    handling_track_end_ = false;
}

void PlaybackController::_finish_cue_segment(const TrackPtr &expected)
{
    cue_segment_end_pending_ = false;
    // The end found in _position_changed is checked again when the deferred call runs. The same
    // track must still be current and playing, and the position must still be at or past
    // cue_end_ms.
    if (current_track_ != expected || !playback_is_active())
        return;
    if (_engine_position() < expected->cue_end_ms)
        return; // sought back meanwhile
    _handle_track_finished();
}

// --- Engine reports -----------------------------------------------------------------------------

void PlaybackController::_position_changed(qint64 source_position)
{
    // A start inside a file is not heard until it stands there: reports on its way are neither the
    // place heard nor a segment's end.
    if (!_is_exclusive_mode() && shared_->starting())
        return;
    const qint64 track_position = _relative_track_position(source_position);
    // While the slider is dragged, its value and the elapsed label are left alone, but the
    // remaining time and the position signal still update.
    if (!slider_dragging_) {
        w_.seek_slider->setValue(int(track_position));
        set_label_text(*w_.elapsed_label, format_duration(track_position));
    }
    const qint64 duration = _display_track_duration(_engine_duration());
    _set_remaining(std::max<qint64>(0, duration - track_position));
    Q_EMIT positionReported(track_position, duration);

    const TrackPtr track = current_track_;
    // A CUE segment ends when a report reaches cue_end_ms, for example 240020 against 240000. The
    // pending flag schedules the end only once. The zero timer runs it after this handler returns,
    // and seek_to and play_row clear the flag.
    if (track && track->is_cue_track() && track->cue_end_ms > track->cue_start_ms &&
        source_position >= track->cue_end_ms && playback_is_active() && !cue_segment_end_pending_) {
        cue_segment_end_pending_ = true;
        QTimer::singleShot(0, this, [this, track] { _finish_cue_segment(track); });
    }
}

void PlaybackController::_duration_changed(qint64 engine_duration)
{
    const qint64 duration = _display_track_duration(engine_duration);
    // The slider's range is the shown duration, so for a CUE track it covers only that segment.
    w_.seek_slider->setRange(0, int(std::max<qint64>(0, duration)));
    _set_remaining(duration);
    Q_EMIT positionReported(w_.seek_slider->value(), duration);
}

void PlaybackController::_playback_state_changed(QMediaPlayer::PlaybackState state)
{
    _show_playing_state(state == QMediaPlayer::PlayingState);
}

void PlaybackController::_show_playing_state(bool playing)
{
    w_.play_button->setText(playing ? PAUSE_TEXT : PLAY_TEXT);
    name_play_button(w_.play_button, playing);
    _sync_visualizer_playback(playing);
    Q_EMIT playingChanged(playing);
}

qint64 PlaybackController::current_track_position() const
{
    return current_track_ ? _relative_track_position(_engine_position()) : 0;
}

void PlaybackController::_sync_visualizer_playback(bool playing)
{
    // The visualizer runs only while playing, outside edit mode, and with a mode other than "off".
    // The signal is emitted only when this result changes.
    const bool active = playing && !window_.edit_mode() && window_.visualizer_mode() != u"off";
    if (active == visualizer_active_)
        return;
    visualizer_active_ = active;
    visualizer_->set_active(active);
    Q_EMIT visualizerActiveChanged(active);
}

void PlaybackController::visualizer_mode_changed(const QString &mode)
{
    visualizer_->set_mode(mode);
    _sync_visualizer_playback(playback_is_active());
}

void PlaybackController::_media_status_changed(QMediaPlayer::MediaStatus status)
{
    // Shared reports are ignored in exclusive mode. EndOfMedia from the current player moves on to
    // the next track.
    if (_is_exclusive_mode())
        return;
    // A CUE track's start inside its image is reached by the engine (SharedPlayback::play_from).
    if (status == QMediaPlayer::EndOfMedia)
        _handle_track_finished();
}

void PlaybackController::_playback_error(SharedPlayer *sender, QMediaPlayer::Error error, const QString &text)
{
    // An error on the preload player only drops the preload. Nothing is shown, and the current
    // track plays on.
    if (shared_->is_preload(sender)) {
        _clear_shared_preload();
        return;
    }
    if (error == QMediaPlayer::NoError)
        return;
    // The backend may keep reporting the playing state for a file it cannot decode; a failed
    // file stays stopped until the user acts, and so does a hand-over to the next file that had
    // begun.
    sender->stop();
    _clear_shared_preload();
    window_.show_status(vellora::tr("Playback error: ", "再生エラー: ") + text, 8000);
}

// --- Seeking and volume -------------------------------------------------------------------------

void PlaybackController::_set_remaining(qint64 milliseconds)
{
    set_label_text(*w_.remaining_label, MINUS + format_duration(milliseconds));
}

void PlaybackController::seek_to(int track_position)
{
    SeekSlider *slider = w_.seek_slider;
    // The position is clamped to the slider's range: with a range of 0 to 200000, a request for
    // 250000 seeks to 200000.
    const int value = std::clamp(track_position, slider->minimum(), slider->maximum());
    slider->setValue(value);
    set_label_text(*w_.elapsed_label, format_duration(value));
    // The remaining time uses whichever is larger, the slider's maximum or the shown duration.
    const qint64 duration = std::max<qint64>(slider->maximum(), _display_track_duration(_engine_duration()));
    _set_remaining(std::max<qint64>(0, duration - value));
    // Clearing the flag lets a segment end be detected again after the seek.
    cue_segment_end_pending_ = false;
    const qint64 source = _source_position_for_track(value);
    if (_is_exclusive_mode())
        _seek_exclusive(source);
    else
        shared_->seek(source);
}

void PlaybackController::_slider_pressed()
{
    slider_dragging_ = true;
}

void PlaybackController::_slider_released()
{
    slider_dragging_ = false;
    // While dragging, sliderMoved only updated the elapsed label; the seek happens once, at the
    // value where the slider is released.
    seek_to(w_.seek_slider->value());
}

void PlaybackController::_shared_volume_changed(int value)
{
    // The slider value divided by 100 becomes the shared engine's volume: 75 gives 0.75.
    shared_->set_volume(float(value) / 100.0f);
}

} // namespace vellora
