#pragma once

#include "audio/shared_player.h"
#include "core/playback_order.h"
#include "core/track.h"
#include "ui/playback/playback_control.h"
#include "ui/playback/replaygain_levels.h"

#include <QAudioDevice>
#include <QImage>
#include <QList>
#include <QObject>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMediaDevices;
class QPushButton;
class QSlider;
class QTimer;

namespace vellora {

class ArtworkDropLabel;
class ExclusivePlayer;
enum class PlayerState;
class MainWindow;
class MarqueeLabel;
class SeekSlider;
class SeekVisualizer;
class SharedPlayback;
struct ExclusiveOutputDevice;

// The window's widgets that playback drives: the transport bar, the now-playing panel and the
// output options. The window builds them and hands them over.
struct PlaybackWidgets
{
    QPushButton *previous_button = nullptr, *play_button = nullptr, *stop_button = nullptr,
                *next_button = nullptr;
    QLabel *elapsed_label = nullptr, *remaining_label = nullptr, *volume_label = nullptr;
    SeekSlider *seek_slider = nullptr;
    QSlider *volume_slider = nullptr;
    ArtworkDropLabel *artwork_label = nullptr;
    QLabel *track_title_label = nullptr, *artist_label = nullptr, *album_label = nullptr;
    MarqueeLabel *quality_badge = nullptr;
    QComboBox *play_order_combo = nullptr, *repeat_combo = nullptr, *output_mode_combo = nullptr,
              *device_combo = nullptr;
    QCheckBox *gapless_check = nullptr;
    QLabel *output_note_label = nullptr;
};

// Decides what plays and keeps the transport bar and the now-playing panel in step with the engine
// in use. It starts and stops the shared engine and the exclusive one, turns the end of a track or
// of a CUE segment into the next track, prepares gapless successors, lists the output devices,
// switches the seek bar's trace on and off and persists star ratings set during playback.
//
// Engines work in source positions (milliseconds into the file); the user sees track positions
// (milliseconds into the track), which differ for CUE tracks that play inside a disc image.
class PlaybackController : public QObject, public PlaybackControl
{
    Q_OBJECT

public:
    PlaybackController(MainWindow &window, const PlaybackWidgets &widgets);
    ~PlaybackController() override;

    // Connects the widgets to their handlers; called once while the window wires its signals.
    void connect_signals();
    // Texts that depend on the state: the output-mode controls, the device list, the shown track.
    void retranslate();

    // PlaybackControl
    void stop_playback() override;
    void release_playback_sources() override { _release_playback_sources(); }
    int current_row() const override { return current_row_; }
    void show_track(const TrackPtr &track) override;
    void forget_current_track() override;
    void tracks_changed() override;
    void flush_pending_ratings() override { _flush_pending_playback_ratings(false); }
    // Shows the current track again when it is among the rows (their tags or pictures changed).
    void show_current_track_if_among(const QList<int> &rows);

    // Transport
    void play_row(int row, bool restart_order = true);
    void toggle_playback();
    void play_next();
    void play_previous();
    void seek_to(int track_position);
    void _release_playback_sources();
    void _shared_volume_changed(int value);

    // Output options
    void refresh_audio_devices();
    void select_audio_device(int index);
    void _output_mode_selected();
    void apply_output_mode_ui();
    void _playback_options_selected();
    void _gapless_toggled(bool enabled);
    void _prepare_gapless_next();
    bool _activate_shared_preload(const TrackPtr &track);
    void _clear_shared_preload();
    void _fallback_to_shared(const QString &reason);
    void _fallback_and_resume_shared(const QString &reason);
    void _exclusive_gapless_transition(const QString &path);

    // ReplayGain (playback_replaygain.cpp): the levels in use, a new setting (saved and heard at
    // once), and files whose stored values changed.
    ReplayGainLevels &replaygain() { return replaygain_; }
    void apply_replaygain_settings(const ReplayGainSettings &settings);
    void replaygain_values_changed();
    AppliedGain replaygain_for(const TrackPtr &track);

    // The seek bar's trace: runs again with the present playing state after the mode changed.
    void visualizer_mode_changed(const QString &mode);

    // Ratings set in playback mode
    void save_playback_rating(int row, int previous, int rating);
    void _flush_pending_playback_ratings(bool announce = true);

    // State
    const PlaybackWidgets &widgets() const { return w_; }
    const TrackPtr &current_track() const { return current_track_; }
    const TrackPtr &preloaded_track() const { return preloaded_track_; }
    PlaybackOrder<TrackPtr> &playback_order() { return playback_order_; }
    SharedPlayback &shared() const { return *shared_; }
    ExclusivePlayer &exclusive() const { return *exclusive_; }
    SeekVisualizer &visualizer() const { return *visualizer_; }
    const std::vector<ExclusiveOutputDevice> &exclusive_devices() const { return exclusive_devices_; }
    const QList<QAudioDevice> &audio_devices() const { return audio_devices_; }
    const std::vector<TrackPtr> &pending_playback_ratings() const { return pending_playback_ratings_; }
    bool visualizer_active() const { return visualizer_active_; }
    int _row_for_track(const TrackPtr &track) const;
    bool playback_is_active() const;
    // Playing or paused: a track is under way and what follows it matters.
    bool _playback_under_way() const;
    bool _is_exclusive_mode() const;
    qint64 _relative_track_position(qint64 source_position) const;
    // The engine's position in the current track's time; 0 without a current track.
    qint64 current_track_position() const;
    qint64 _source_position_for_track(qint64 track_position) const;
    qint64 _display_track_duration(qint64 engine_duration) const;

Q_SIGNALS:
    // A track started (by play_row or a gapless hand-over); the row it has in the table.
    void trackStarted(int row);
    // The seek-bar trace may be drawn (audio plays, not in Edit Mode, a visible mode) or not.
    void visualizerActiveChanged(bool active);
    // Every position and duration report of the engine, in track time (an open lyrics viewer
    // follows them).
    void positionReported(qint64 track_position, qint64 duration);
    // The engine started or stopped playing.
    void playingChanged(bool playing);
    // The stored shared-mode samples are to be dropped (a new row started, the sources were
    // released).
    void sharedSamplesCleared();

private:
    // Shared-engine reports; those of the preload player are dropped here.
    void _position_changed(qint64 source_position);
    void _duration_changed(qint64 engine_duration);
    void _playback_state_changed(QMediaPlayer::PlaybackState state);
    void _media_status_changed(QMediaPlayer::MediaStatus status);
    void _playback_error(SharedPlayer *sender, QMediaPlayer::Error error, const QString &text);
    void _connect_shared_player(SharedPlayer *player);

    void _advance_playback(bool automatic);
    void _handle_track_finished();
    void _finish_cue_segment(const TrackPtr &expected);
    void _slider_pressed();
    void _slider_released();
    void _play_shared(const TrackPtr &track);
    void _show_playing_state(bool playing);
    void _sync_visualizer_playback(bool playing);
    void _set_remaining(qint64 milliseconds);
    qint64 _engine_position() const;
    qint64 _engine_duration() const;
    void _write_shared_output_note(const QAudioDevice &device);
    void _poll_audio_devices();
    bool _file_in_use(const TrackPtr &track) const;
    void _hold_rating(const TrackPtr &track, int rating);
    void _announce_ratings(const QString &text, int timeout_ms);
    void _status_message_changed(const QString &message);

    // Now-playing artwork on the plain label.
    void _show_artwork_placeholder();
    void _show_embedded_artwork(const QImage &image, const QByteArray &bytes, const QString &mime,
                                const QString &source_name);

    // The exclusive engine's side of each operation (playback_exclusive.cpp).
    void _connect_exclusive_player();
    void _exclusive_state_changed(PlayerState state);
    void _exclusive_error(const QString &message);
    void _set_exclusive_device(std::optional<int> index, std::optional<QString> &failure);
    void _write_exclusive_output_note(const ExclusiveOutputDevice &device);
    // The note of the device chosen in the combo (after a stop, nothing plays on it).
    void _show_exclusive_device_note();
    void _start_exclusive(const TrackPtr &track);
    void _pause_exclusive();
    void _resume_exclusive();
    void _seek_exclusive(qint64 source_position);
    void _select_exclusive_device(int index);
    void _refresh_exclusive_devices();
    void _queue_exclusive_next(const TrackPtr &next);
    void _stop_exclusive();
    void _clear_exclusive_queue();
    bool _exclusive_playing() const;
    bool _exclusive_paused() const;
    qint64 _exclusive_position() const;
    qint64 _exclusive_duration() const;

    MainWindow &window_;
    PlaybackWidgets w_;
    SharedPlayback *shared_ = nullptr;
    ExclusivePlayer *exclusive_ = nullptr;
    SeekVisualizer *visualizer_ = nullptr;
    std::vector<ExclusiveOutputDevice> exclusive_devices_;
    QMediaDevices *media_devices_ = nullptr;
    QTimer *device_poll_ = nullptr;
    PlaybackOrder<TrackPtr> playback_order_;

    int current_row_ = -1;
    TrackPtr current_track_;
    TrackPtr preloaded_track_;
    bool slider_dragging_ = false;
    bool handling_track_end_ = false;
    bool cue_segment_end_pending_ = false;
    bool visualizer_active_ = false;
    // The stored output mode, kept beside the settings: it is asked at every position report.
    bool exclusive_mode_ = false;
    QList<QAudioDevice> audio_devices_;
    // Held-back ratings in the order they were first held, each record once.
    std::vector<TrackPtr> pending_playback_ratings_;
    ReplayGainLevels replaygain_;
    // The outcome of writing them at a stop, carried along by the next status message of the
    // same command.
    QString rating_note_;
    int rating_note_timeout_ = 0;
};

} // namespace vellora
