/*
 * Opens and holds the main window's lyrics windows and passes playback's changes on to them.
 * Outside Edit Mode there is at most one non-modal viewer of each kind: it is created on first use
 * with delete-on-close, and after that it is reused by handing it the new track. In Edit Mode,
 * synchronized lyrics go to the dialogs' editor, and plain lyrics go to a modal editor whose text
 * is written back through the model. Each pass-through setter does nothing while no synchronized
 * viewer is open, and QPointer members turn null once a closed viewer is deleted.
 */
#include "ui/lyrics/lyrics_windows.h"

#include "core/i18n.h"
#include "core/lrc.h"
#include "core/playlist_model.h"
#include "ui/dialogs.h"
#include "ui/lyrics/lyrics_dialog.h"
#include "ui/lyrics/synced_lyrics_viewer.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/window/main_window.h"

#include <QFileInfo>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// The tag that plain lyrics are read from, and the key matched to a model column when an edited
// text is written back.
const QString LYRICS_KEY = u"unsycedlyrics"_s;

// The title a lyrics window shows: the record's title, or its file name without extension.
QString lyrics_title(const Track &track)
{
    if (!track.title.isEmpty())
        return track.title;
    // completeBaseName keeps everything before the last dot, so "01.intro.flac" becomes
    // "01.intro".
    return QFileInfo(track.filename).completeBaseName();
}

} // namespace

LyricsWindows::LyricsWindows(MainWindow &window) : QObject(&window), window_(window)
{
}

LyricsWindows::~LyricsWindows() = default;

SyncedLyricsViewer *LyricsWindows::synced_viewer() const
{
    return synced_viewer_;
}

LyricsDialog *LyricsWindows::lyrics_viewer() const
{
    return _lyrics_viewer;
}

TrackPtr LyricsWindows::track_for_synced_lyrics(const PlaybackSnapshot &playback) const
{
    // Outside Edit Mode the track held by playback wins. In Edit Mode, or when playback holds no
    // track, the table's current row is used.
    if (!window_.edit_mode() && playback.track)
        return playback.track;
    const PlaylistModel &model = window_.model();
    if (model.rowCount() == 0)
        return nullptr;
    const QModelIndex current = window_.table().currentIndex();
    // An invalid current index, or one past the model's last row, falls back to row 0.
    const int row = current.isValid() && current.row() < model.rowCount() ? current.row() : 0;
    return model.tracks()[row];
}

void LyricsWindows::open_synced_lyrics()
{
    // With no snapshot source set, the default snapshot holds no track, so the track comes from
    // the table.
    const PlaybackSnapshot playback = snapshot_ ? snapshot_() : PlaybackSnapshot();
    const TrackPtr track = track_for_synced_lyrics(playback);
    if (!track) {
        window_.show_status(vellora::tr("Select a track before opening synchronized lyrics.",
                                        "同期歌詞を開く楽曲を選択してください。"),
                            5000);
        return;
    }
    // In Edit Mode the modal editor is used and the viewer is not touched. The status names the
    // .lrc path only when the dialog reports that it saved.
    if (window_.edit_mode()) {
        if (window_.dialogs().ask_synced_lyrics(&window_, track))
            window_.show_status(vellora::tr("Saved synchronized lyrics: ", "同期歌詞を保存しました: ") +
                                    lrc_path_for_track(*track),
                                7000);
        return;
    }
    if (!synced_viewer_) {
        auto *viewer = new SyncedLyricsViewer(track, window_.theme(), window_.visualizer_mode(), &window_);
        viewer->setModal(false);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        connect(viewer, &SyncedLyricsViewer::seekRequested, this, &LyricsWindows::seekRequested);
        connect(viewer, &SyncedLyricsViewer::playPauseRequested, this, &LyricsWindows::playPauseRequested);
        connect(viewer, &SyncedLyricsViewer::stopRequested, this, &LyricsWindows::stopRequested);
        connect(viewer, &SyncedLyricsViewer::previousRequested, this, &LyricsWindows::previousRequested);
        connect(viewer, &SyncedLyricsViewer::nextRequested, this, &LyricsWindows::nextRequested);
        // Only the viewer still held is forgotten, so a viewer that finishes late never clears the
        // pointer to a newer one.
        connect(viewer, &QDialog::finished, this, [this, viewer] {
            if (synced_viewer_ == viewer)
                synced_viewer_ = nullptr;
        });
        synced_viewer_ = viewer;
    } else {
        synced_viewer_->set_track(track);
    }
    synced_viewer_->set_theme(window_.theme());
    synced_viewer_->set_visualizer_mode(window_.visualizer_mode());
    // Position, playing state and visualizer state come from the snapshot only when the viewer
    // shows the track playback holds. Any other track starts at 0, paused, with the visualizer
    // off.
    const bool current = track == playback.track;
    synced_viewer_->set_position(current ? playback.position_ms : 0, track->duration_ms);
    synced_viewer_->set_playing(current && playback.playing);
    synced_viewer_->set_visualizer_active(current && playback.visualizer_active);
    synced_viewer_->show();
    synced_viewer_->raise();
    synced_viewer_->activateWindow();
}

void LyricsWindows::open_lyrics_dialog(int row)
{
    PlaylistModel &model = window_.model();
    if (row < 0 || row >= model.rowCount())
        return;
    const TrackPtr track = model.tracks()[row];
    // A missing tag gives an empty text, and the viewer then shows its placeholder.
    const QString lyrics = track->tag_value(LYRICS_KEY).toString();
    const QString title = lyrics_title(*track);

    if (!window_.edit_mode()) {
        if (!_lyrics_viewer) {
            auto *viewer = new LyricsDialog(title, lyrics, false, &window_);
            viewer->setModal(false);
            viewer->setAttribute(Qt::WA_DeleteOnClose);
            connect(viewer, &QDialog::finished, this, [this, viewer] { _lyrics_viewer_finished(viewer); });
            _lyrics_viewer = viewer;
        } else {
            _lyrics_viewer->set_track(title, lyrics);
        }
        _lyrics_viewer->show();
        _lyrics_viewer->raise();
        _lyrics_viewer->activateWindow();
        return;
    }

    // Both Cancel and an unchanged text leave the model untouched, so opening and closing the
    // editor records no edit.
    const std::optional<QString> edited = window_.dialogs().ask_lyrics(&window_, title, lyrics);
    if (!edited || *edited == lyrics)
        return;
    // When no column carries the lyrics key, the edited text is dropped without a message, because
    // the write goes through a model cell.
    const std::optional<int> column = model.column_for_key(LYRICS_KEY);
    if (!column)
        return;
    // The status appears only when the model accepts the value. setData changes the model, not the
    // file.
    if (model.setData(model.index(row, *column), *edited))
        window_.show_status(
            vellora::tr("Lyrics updated. Save Tags or finish Edit Mode to write the change.",
                        "歌詞を更新しました。「タグを保存」または編集モード終了時に保存されます。"),
            6000);
}

void LyricsWindows::update_open_lyrics_viewer(const TrackPtr &track)
{
    if (!_lyrics_viewer || !track)
        return;
    _lyrics_viewer->set_track(lyrics_title(*track), track->tag_value(LYRICS_KEY).toString());
}

void LyricsWindows::_lyrics_viewer_finished(LyricsDialog *viewer)
{
    if (_lyrics_viewer == viewer)
        _lyrics_viewer = nullptr;
}

void LyricsWindows::track_changed(const TrackPtr &track)
{
    // Both viewers follow playback: the plain one through update_open_lyrics_viewer, the
    // synchronized one directly. A null track changes neither.
    update_open_lyrics_viewer(track);
    if (synced_viewer_ && track)
        synced_viewer_->set_track(track);
}

void LyricsWindows::position_changed(qint64 track_position_ms, std::optional<qint64> duration_ms)
{
    if (synced_viewer_)
        synced_viewer_->set_position(track_position_ms, duration_ms);
}

void LyricsWindows::playing_changed(bool playing)
{
    if (synced_viewer_)
        synced_viewer_->set_playing(playing);
}

void LyricsWindows::set_visualizer_active(bool active)
{
    if (synced_viewer_)
        synced_viewer_->set_visualizer_active(active);
}

void LyricsWindows::set_visualizer_values(const std::vector<double> &values)
{
    if (synced_viewer_)
        synced_viewer_->set_visualizer_values(values);
}

void LyricsWindows::set_theme(const QString &theme)
{
    if (synced_viewer_)
        synced_viewer_->set_theme(theme);
}

void LyricsWindows::set_visualizer_mode(const QString &mode)
{
    if (synced_viewer_)
        synced_viewer_->set_visualizer_mode(mode);
}

void LyricsWindows::close_viewers()
{
    // Closing a delete-on-close viewer deletes it; its finished handler and the QPointer both
    // leave the member null afterwards.
    if (_lyrics_viewer)
        _lyrics_viewer->close();
    if (synced_viewer_)
        synced_viewer_->close();
}

} // namespace vellora
