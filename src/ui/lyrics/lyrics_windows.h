#pragma once

#include "core/track.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace vellora {

class LyricsDialog;
class MainWindow;
class SyncedLyricsViewer;

// What playback is doing when a viewer opens.
struct PlaybackSnapshot
{
    TrackPtr track;         // the current track, kept after a stop; none before anything played
    qint64 position_ms = 0; // the engine's position in track time
    bool playing = false;
    bool visualizer_active = false;
};

// The window's lyrics windows: the one synchronised lyrics viewer and the one plain lyrics viewer
// of playback mode, the synchronised lyrics editor and the plain lyrics editor of Edit Mode. The
// window tells it what playback does; the viewer's transport requests come back out as signals.
class LyricsWindows : public QObject
{
    Q_OBJECT

public:
    explicit LyricsWindows(MainWindow &window);
    ~LyricsWindows() override;

    void set_playback_snapshot(std::function<PlaybackSnapshot()> snapshot)
    {
        snapshot_ = std::move(snapshot);
    }

    // The "Synchronized Lyrics" button: the viewer outside Edit Mode, the editor in it.
    void open_synced_lyrics();
    // A click on a lyrics cell: the plain viewer outside Edit Mode, a modal editor in it.
    void open_lyrics_dialog(int row);
    // Playback moved to another track: an open plain viewer shows it.
    void update_open_lyrics_viewer(const TrackPtr &track);
    void _lyrics_viewer_finished(LyricsDialog *viewer);

    // Following playback and the window's look.
    void track_changed(const TrackPtr &track);
    void position_changed(qint64 track_position_ms, std::optional<qint64> duration_ms = std::nullopt);
    void playing_changed(bool playing);
    void set_visualizer_active(bool active);
    void set_visualizer_values(const std::vector<double> &values);
    void set_theme(const QString &theme);
    void set_visualizer_mode(const QString &mode);
    // Edit Mode begins: both viewers close.
    void close_viewers();

    SyncedLyricsViewer *synced_viewer() const;
    LyricsDialog *lyrics_viewer() const;

Q_SIGNALS:
    void seekRequested(int track_position_ms);
    void playPauseRequested();
    void stopRequested();
    void previousRequested();
    void nextRequested();

private:
    TrackPtr track_for_synced_lyrics(const PlaybackSnapshot &playback) const;

    MainWindow &window_;
    std::function<PlaybackSnapshot()> snapshot_;
    QPointer<SyncedLyricsViewer> synced_viewer_;
    QPointer<LyricsDialog> _lyrics_viewer;
};

} // namespace vellora
