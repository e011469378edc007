// Star ratings set in playback mode: a CUE track's rating goes into the stored playlists, a file's
// into the file at once, unless the players hold that file; then it waits until playback stops.
#include "audio/exclusive_player.h"
#include "audio/shared_playback.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "ui/dialogs.h"
#include "ui/file_lock.h"
#include "ui/playback/playback_controller.h"
#include "ui/tagging/tag_saving.h"
#include "ui/window/main_window.h"

#include <QTimer>

namespace vellora {

using namespace Qt::StringLiterals;

bool PlaybackController::_file_in_use(const TrackPtr &track) const
{
    if (track == preloaded_track_)
        return true;
    // The exclusive stream holds the next file open and reads it ahead before it begins.
    if (const QString next = exclusive_->successor_path(); !next.isEmpty() && next == track->path)
        return true;
    return track == current_track_ &&
           (_exclusive_playing() || _exclusive_paused() || !shared_->player()->source().isEmpty());
}

void PlaybackController::_hold_rating(const TrackPtr &track, int rating)
{
    if (std::find(pending_playback_ratings_.begin(), pending_playback_ratings_.end(), track) ==
        pending_playback_ratings_.end())
        pending_playback_ratings_.push_back(track);
    window_.show_status(
        vellora::tr("Set Rating WMP to %1/5. It will be saved automatically when playback stops.",
                    "評価 WMPを %1/5 に設定しました。再生停止時に自動保存します。")
            .arg(rating),
        7000);
}

void PlaybackController::save_playback_rating(int row, int previous, int rating)
{
    PlaylistModel &model = window_.model();
    if (window_.edit_mode() || row < 0 || row >= model.rowCount())
        return;
    const TrackPtr track = model.tracks()[row];
    if (track->is_cue_track()) {
        window_.tag_saving().sync_saved_track_across_playlists(*track, track->path);
        model.mark_row_saved(row);
        window_.save_active_playlist();
        window_.show_status(vellora::tr("Set Rating WMP to %1/5 and saved it to the playlist.",
                                        "評価 WMPを %1/5 に設定し、プレイリストへ保存しました。")
                                .arg(rating),
                            5000);
        return;
    }
    if (_file_in_use(track)) {
        _hold_rating(track, rating);
        return;
    }
    try {
        window_.tag_saving().save_track_file(*track);
    } catch (const std::exception &error) {
        if (is_probable_file_lock_error(error)) {
            _hold_rating(track, rating);
            return;
        }
        track->set_tag_value(RATING_WMP_KEY, previous);
        model.mark_row_saved(row);
        if (const std::optional<int> column = model.column_for_key(RATING_WMP_KEY)) {
            const QModelIndex cell = model.index(row, *column);
            Q_EMIT model.dataChanged(cell, cell);
        }
        window_.show_status(vellora::tr("Could not save Rating WMP: %1", "評価 WMPを保存できませんでした: %1")
                                .arg(error_message(error)),
                            9000);
        return;
    }
    std::erase(pending_playback_ratings_, track);
    model.mark_row_saved(row);
    window_.show_status(
        vellora::tr("Set and saved Rating WMP to %1/5.", "評価 WMPを %1/5 に設定して保存しました。")
            .arg(rating),
        5000);
}

void PlaybackController::_flush_pending_playback_ratings(bool announce)
{
    if (pending_playback_ratings_.empty())
        return;
    int written = 0;
    QStringList failures;
    std::vector<TrackPtr> still_held;
    for (const TrackPtr &track : std::vector<TrackPtr>(pending_playback_ratings_)) {
        try {
            window_.tag_saving().save_track_file(*track);
        } catch (const std::exception &error) {
            still_held.push_back(track);
            failures << track->filename + u": "_s + error_message(error);
            continue;
        }
        ++written;
        if (const int row = _row_for_track(track); row >= 0)
            window_.model().mark_row_saved(row);
    }
    pending_playback_ratings_ = std::move(still_held);
    if (written > 0)
        window_.save_active_playlist();
    const QString failed = vellora::tr("Some deferred ratings could not be saved: ",
                                       "一部の保留中レーティングを保存できませんでした: ");
    if (!announce) {
        // The window closes: nobody would see the status bar, but a rating that is lost must be
        // told.
        if (!failures.isEmpty())
            window_.dialogs().warn(&window_, vellora::tr("Ratings Not Saved", "レーティング未保存"),
                                   failed + u"\n"_s + failures.join(u"\n"_s));
        return;
    }
    if (!failures.isEmpty())
        _announce_ratings(failed + failures.first(), 9000);
    else if (written > 0)
        _announce_ratings(
            vellora::tr("Saved deferred ratings for %1.", "保留していた %1のレーティングを保存しました。")
                .arg(vellora::tracks(written)),
            5000);
}

void PlaybackController::_announce_ratings(const QString &text, int timeout_ms)
{
    // Whoever stopped playback usually says why right after (the end of the playlist, a new output
    // mode, Edit Mode): until control returns to the event loop, such a message carries this one
    // along instead of replacing it.
    rating_note_ = text;
    rating_note_timeout_ = timeout_ms;
    window_.show_status(text, timeout_ms);
    QTimer::singleShot(0, this, [this] { rating_note_.clear(); });
}

void PlaybackController::_status_message_changed(const QString &message)
{
    if (rating_note_.isEmpty() || message.isEmpty() || message.contains(rating_note_))
        return;
    window_.show_status(message + u" \u2022 "_s + rating_note_, rating_note_timeout_);
}

} // namespace vellora
