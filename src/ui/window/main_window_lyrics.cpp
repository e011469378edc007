// The lyrics windows' wiring: what opens them, what they follow and where their requests go.
#include "core/playlist_model.h"
#include "ui/lyrics/lyrics_windows.h"
#include "ui/playback/playback_controller.h"
#include "ui/playback/seek_visualizer.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/window/main_window.h"

#include <QPushButton>

namespace vellora {

// Needs the table, the lyrics button and the playback controller, so _connect_signals calls it
// only after the controller is created and has connected its own signals.
void MainWindow::_connect_lyrics_windows()
{
    // The snapshot lambda captures the raw controller and reads it each time the lyrics windows
    // ask, so it always reports the state of that moment instead of a copy.
    PlaybackController *playback = playback_.get();
    connect(table_, &SpreadsheetTableView::lyricsRequested, lyrics_, &LyricsWindows::open_lyrics_dialog);
    connect(synced_lyrics_button_, &QPushButton::clicked, lyrics_, &LyricsWindows::open_synced_lyrics);

    // The viewers follow the playing track, its position and the engine's state.
    lyrics_->set_playback_snapshot([playback] {
        return PlaybackSnapshot{playback->current_track(), playback->current_track_position(),
                                playback->playback_is_active(), playback->visualizer_active()};
    });
    // The track is read from the controller when the signal arrives, not carried by the signal.
    connect(playback, &PlaybackController::trackStarted, lyrics_,
            [this, playback] { lyrics_->track_changed(playback->current_track()); });
    connect(playback, &PlaybackController::positionReported, lyrics_,
            [this](qint64 position, qint64 duration) { lyrics_->position_changed(position, duration); });
    connect(playback, &PlaybackController::playingChanged, lyrics_, &LyricsWindows::playing_changed);
    connect(playback, &PlaybackController::visualizerActiveChanged, lyrics_,
            &LyricsWindows::set_visualizer_active);
    connect(&playback->visualizer(), &SeekVisualizer::valuesUpdated, lyrics_,
            &LyricsWindows::set_visualizer_values);

    // The viewer's transport buttons and seek bar drive the window's transport.
    connect(lyrics_, &LyricsWindows::seekRequested, playback, &PlaybackController::seek_to);
    // These requests go to the same controller slots as the window's Playback actions, so a
    // viewer's buttons and the menu behave the same.
    connect(lyrics_, &LyricsWindows::playPauseRequested, playback, &PlaybackController::toggle_playback);
    connect(lyrics_, &LyricsWindows::stopRequested, playback, &PlaybackController::stop_playback);
    connect(lyrics_, &LyricsWindows::previousRequested, playback, &PlaybackController::play_previous);
    connect(lyrics_, &LyricsWindows::nextRequested, playback, &PlaybackController::play_next);
}

} // namespace vellora
