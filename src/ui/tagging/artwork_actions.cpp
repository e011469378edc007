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
#include "ui/window/main_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QProgressDialog>
#include <QSet>

#include <cerrno>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// One pass over the rows' files under a window-modal progress dialog. A file shared by several
// rows (the segments of one CUE disc image) is visited once. `work` returns its outcome for the
// file or throws; failures become report lines.
template <typename Work>
QStringList for_each_row_file(QWidget *parent, PlaylistModel &model, const QList<int> &rows,
                              const QString &label, Work work)
{
    QProgressDialog progress(label, vellora::tr("Cancel", "キャンセル"), 0, int(rows.size()), parent);
    progress.setWindowModality(Qt::WindowModal);
    QSet<QString> visited;
    QStringList errors;
    for (int k = 0; k < rows.size(); ++k) {
        if (progress.wasCanceled())
            break;
        const int row = rows[k];
        if (row < 0 || row >= model.rowCount())
            continue; // the table changed while events were processed
        const TrackPtr track = model.tracks()[row];
        progress.setValue(k);
        progress.setLabelText(label + u'\n' + track->filename);
        QCoreApplication::processEvents();
        const QString file = case_fold(resolved_path(track->path));
        if (visited.contains(file))
            continue;
        visited.insert(file);
        try {
            work(*track);
        } catch (const std::exception &error) {
            errors << track->filename + u": "_s + error_message(error);
        }
    }
    progress.setValue(int(rows.size()));
    return errors;
}

} // namespace

ArtworkActions::ArtworkActions(MainWindow &window) : QObject(&window), window_(window)
{
}

QList<int> ArtworkActions::_artwork_target_rows() const
{
    return window_._selected_or_current_rows();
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
    if (!path.isEmpty())
        _apply_artwork_to_rows(path, rows);
}

void ArtworkActions::_artwork_dropped(const QString &path)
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
    _apply_artwork_to_rows(path, rows);
}

int ArtworkActions::_apply_artwork_to_rows(const QString &image_path, const QList<int> &rows)
{
    if (QImageReader(image_path).read().isNull()) {
        window_.dialogs().warn(&window_, vellora::tr("Artwork", "アートワーク"),
                               vellora::tr("The file could not be read as a JPEG or PNG image.",
                                           "JPEGまたはPNG画像として読み込めませんでした。"));
        return 0;
    }
    if (rows.contains(window_.playback().current_row()))
        window_.playback().stop_playback();

    int written = 0;
    const QStringList errors =
        for_each_row_file(&window_, window_.model(), rows,
                          vellora::tr("Embedding artwork", "アートワークを埋め込み中"), [&](Track &track) {
                              embed_artwork(track.path, image_path);
                              window_.track_check().file_written(track.path);
                              ++written;
                          });
    if (!rows.isEmpty() && rows.first() >= 0 && rows.first() < window_.model().rowCount())
        window_.playback().show_track(window_.model().tracks()[rows.first()]);
    if (!errors.isEmpty())
        window_.dialogs().warn(
            &window_, vellora::tr("Some Artwork Could Not Be Embedded", "一部の画像を埋め込めませんでした"),
            first_report_lines(errors));
    if (written > 0)
        window_.show_status(vellora::tr("Embedded artwork in %1 and saved automatically.",
                                        "%1にアートワークを埋め込み、自動保存しました。")
                                .arg(tracks(written)),
                            6000);
    return written;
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

    int removed = 0;
    int without = 0;
    const QStringList errors = for_each_row_file(
        &window_, window_.model(), rows, vellora::tr("Removing artwork", "アートワークを削除中"),
        [&](Track &track) {
            // A missing file would otherwise pass for one without pictures.
            if (!QFileInfo::exists(track.path))
                throw FileSystemError(std::make_error_code(std::errc::no_such_file_or_directory), track.path);
            if (remove_artwork(track.path)) {
                window_.track_check().file_written(track.path);
                ++removed;
            } else {
                ++without;
            }
        });
    if (rows.first() >= 0 && rows.first() < window_.model().rowCount())
        window_.playback().show_track(window_.model().tracks()[rows.first()]);
    if (!errors.isEmpty())
        window_.dialogs().warn(
            &window_,
            vellora::tr("Some Artwork Could Not Be Removed", "一部のアートワークを削除できませんでした"),
            first_report_lines(errors));
    QString text = vellora::tr("Removed artwork from %1 and saved automatically.",
                               "%1のアートワークを削除して自動保存しました。")
                       .arg(tracks(removed));
    if (without > 0)
        text += vellora::tr(" %1 had no artwork.", " %1には画像がありませんでした。").arg(tracks(without));
    window_.show_status(text, 7000);
}

} // namespace vellora
