/*
 * Writes or removes embedded artwork in the files of the chosen rows (the selected rows, or the
 * current one). Each file goes through one TrackBatch run, and TrackCheck is told of each file
 * written so its cache follows. If the playing row is among the targets, playback stops before any
 * file is touched. A report closure runs when the batch ends: it shows the first chosen track
 * again in the now-playing panel, lists the errors and posts a status line. Embedding first checks
 * that the image decodes; removal asks for confirmation and counts the files that had no picture.
 */
#include "ui/tagging/artwork_actions.h"
#include "ui/table/track_check.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/text_util.h"
#include "tags/artwork.h"
#include "ui/dialogs.h"
#include "ui/playback/playback_controller.h"
#include "ui/report_lines.h"
#include "ui/tagging/track_batch.h"
#include "ui/window/main_window.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cerrno>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Shows the first chosen track again in the now-playing panel (its picture changed), when it is
// still in the table.
void show_again(MainWindow &window, const TrackPtr &track)
{
    // The batch may end after the table changed, so the track is shown only while the model still
    // holds it.
    const std::vector<TrackPtr> &tracks = window.model().tracks();
    if (track && std::find(tracks.begin(), tracks.end(), track) != tracks.end())
        window.playback().show_track(track);
}

// Null for an empty list or an out-of-range first row. It takes the first row in list order, not
// the smallest one.
TrackPtr first_track(const MainWindow &window, const QList<int> &rows)
{
    if (rows.isEmpty() || rows.first() < 0 || rows.first() >= window.model().rowCount())
        return nullptr;
    return window.model().tracks()[std::size_t(rows.first())];
}

} // namespace

ArtworkActions::ArtworkActions(MainWindow &window) : QObject(&window), window_(window)
{
}

QList<int> ArtworkActions::_artwork_target_rows() const
{
    return window_.selected_or_current_rows();
}

void ArtworkActions::set_selected_artwork()
{
    const QList<int> rows = _artwork_target_rows();
    if (rows.isEmpty()) {
        window_.dialogs().inform(&window_, vellora::tr("Artwork", "アートワーク"),
                                 vellora::tr("Select tracks in which to embed the image.",
                                             "画像を埋め込む曲を選択してください。"));
        return;
    }
    const QString path = window_.dialogs().ask_open_file(
        &window_, vellora::tr("Select Artwork Image", "アートワーク画像を選択"),
        vellora::tr("Images (*.jpg *.jpeg *.png);;All files (*.*)",
                    "画像 (*.jpg *.jpeg *.png);;すべてのファイル (*.*)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        apply_artwork_to_rows(path, rows);
}

void ArtworkActions::embed_dropped_artwork(const QString &path)
{
    const QList<int> rows = _artwork_target_rows();
    if (rows.isEmpty()) {
        window_.dialogs().inform(
            &window_, vellora::tr("Artwork", "アートワーク"),
            vellora::tr(
                "Select tracks in the playlist before dropping an image.\nUse Ctrl+A to select every track.",
                "先に、画像を埋め込む曲をプレイリストで選択してください。\n全曲を対象にする場合は Ctrl+A "
                "を使用できます。"));
        return;
    }
    apply_artwork_to_rows(path, rows);
}

int ArtworkActions::apply_artwork_to_rows(const QString &image_path, const QList<int> &rows)
{
    // The image is decoded once only to check it; a file that does not decode is refused before
    // any track is touched, and 0 is returned.
    if (QImageReader(image_path).read().isNull()) {
        window_.dialogs().warn(&window_, vellora::tr("Artwork", "アートワーク"),
                               vellora::tr("The file could not be read as a JPEG or PNG image.",
                                           "JPEGまたはPNG画像として読み込めませんでした。"));
        return 0;
    }
    if (rows.contains(window_.playback().current_row()))
        window_.playback().stop_playback();

    // Taken before the batch as a track pointer, so the report names the same track even if the
    // rows move.
    const TrackPtr shown = first_track(window_, rows);
    const auto report = [this, shown](const BatchOutcome &outcome) {
        show_again(window_, shown);
        if (!outcome.errors.isEmpty())
            window_.dialogs().warn(
                &window_,
                vellora::tr("Some Artwork Could Not Be Embedded", "一部の画像を埋め込めませんでした"),
                first_report_lines(outcome.errors));
        if (outcome.done > 0)
            window_.show_status(vellora::tr("Embedded artwork in %1 and saved automatically.",
                                            "%1にアートワークを埋め込み、自動保存しました。")
                                    .arg(tracks(outcome.done)),
                                6000);
    };
    const std::optional<BatchOutcome> outcome = TrackBatch::run(
        window_, vellora::tr("Embedding artwork", "アートワークを埋め込み中"),
        TrackBatch::tracks_of_rows(window_, rows),
        [this, image_path](const TrackPtr &track, int) {
            // file_written runs only after embed_artwork has returned, so the cache takes the
            // file's state after the write.
            embed_artwork(track->path, image_path);
            window_.track_check().file_written(track->path);
        },
        report, true);
    // A batch that waits for a locked file reports its files when it is done.
    return outcome ? outcome->done : 0;
}

void ArtworkActions::remove_selected_artwork()
{
    const QList<int> rows = _artwork_target_rows();
    const QString title = vellora::tr("Remove Artwork", "アートワークを削除");
    if (rows.isEmpty()) {
        window_.dialogs().inform(
            &window_, title,
            vellora::tr(
                "Select tracks from which to remove artwork first.\nUse Ctrl+A to select every track.",
                "先に、アートワークを削除する曲を選択してください。\n全曲を対象にする場合は Ctrl+A "
                "を使用できます。"));
        return;
    }
    const QString question =
        vellora::tr("Remove embedded images from the selected %1?\nThe music files and other tags will not "
                    "be removed.",
                    "選択した %1から埋め込み画像を削除しますか？\n音楽ファイルと他のタグは削除されません。")
            .arg(tracks(rows.size()));
    if (!window_.dialogs().ask_yes_no(&window_, title, question))
        return;
    if (rows.contains(window_.playback().current_row()))
        window_.playback().stop_playback();

    // Shared by the per-track closure and the report, both of which may run after this function
    // has returned. Example: done = 10 with without = 3 reports removal from 7 and says that 3 had
    // none.
    auto without = std::make_shared<int>(0); // files that had no picture
    const TrackPtr shown = first_track(window_, rows);
    const auto report = [this, shown, without](const BatchOutcome &outcome) {
        show_again(window_, shown);
        if (!outcome.errors.isEmpty())
            window_.dialogs().warn(
                &window_,
                vellora::tr("Some Artwork Could Not Be Removed", "一部のアートワークを削除できませんでした"),
                first_report_lines(outcome.errors));
        QString text = vellora::tr("Removed artwork from %1 and saved automatically.",
                                   "%1のアートワークを削除して自動保存しました。")
                           .arg(tracks(outcome.done - *without));
        if (*without > 0)
            text +=
                vellora::tr(" %1 had no artwork.", " %1には画像がありませんでした。").arg(tracks(*without));
        window_.show_status(text, 7000);
    };
    TrackBatch::run(
        window_, vellora::tr("Removing artwork", "アートワークを削除中"),
        TrackBatch::tracks_of_rows(window_, rows),
        [this, without](const TrackPtr &track, int) {
            // A missing file would otherwise pass for one without pictures.
            if (!QFileInfo::exists(track->path))
                throw FileSystemError(std::make_error_code(std::errc::no_such_file_or_directory),
                                      track->path);
            // A false return means no picture was there; the file is not reported as written, and
            // it is counted instead.
            if (remove_artwork(track->path))
                window_.track_check().file_written(track->path);
            else
                ++*without;
        },
        report, true);
}

} // namespace vellora
