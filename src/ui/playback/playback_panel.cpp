// The now-playing panel: the shown track's title, artist, album, quality badge and artwork, and
// the texts that follow the language.
#include "core/file_names.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "tags/artwork.h"
#include "ui/playback/playback_controller.h"
#include "ui/playback/transport_names.h"
#include "ui/tagging/artwork_drop_label.h"
#include "ui/widgets/marquee_label.h"
#include "ui/window/main_window.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace vellora {

using namespace Qt::StringLiterals;

// The panel is refreshed only when the current row is inside the table and among the changed rows.
void PlaybackController::show_current_track_if_among(const QList<int> &rows)
{
    const int rows_in_table = window_.model().rowCount();
    if (current_row_ >= 0 && current_row_ < rows_in_table && rows.contains(current_row_))
        show_track(window_.model().tracks()[current_row_]);
}

void PlaybackController::show_track(const TrackPtr &track)
{
    // A null track leaves the panel showing what it showed before.
    if (!track)
        return;
    // Without a title, the title is the stem of the file name, and a missing file name comes from
    // the path's last component.
    const QString file_name = track->filename.isEmpty() ? last_path_component(track->path) : track->filename;
    w_.track_title_label->setText(track->title.isEmpty() ? file_stem(file_name) : track->title);
    w_.artist_label->setText(track->artist.isEmpty() ? vellora::tr("Unknown artist", "アーティスト不明")
                                                     : track->artist);
    w_.album_label->setText(track->album.isEmpty() ? vellora::tr("Unknown album", "アルバム不明")
                                                   : track->album);
    // Without a codec tag, the upper-cased suffix is shown instead, such as "FLAC" for a .flac
    // path.
    const QString codec = track->codec.isEmpty() ? QFileInfo(track->path).suffix().toUpper() : track->codec;
    w_.quality_badge->set_text(u"SOURCE  "_s + codec + u"  \u2022  "_s + track->quality_text());

    // The placeholder goes up first, so a track without artwork, or with artwork that does not
    // decode, never keeps the previous track's image.
    _show_artwork_placeholder();
    const std::optional<Artwork> artwork = read_artwork(track->path);
    if (!artwork)
        return;
    QImage image;
    // The raw bytes and the MIME type are passed along with the decoded image.
    if (image.loadFromData(artwork->data))
        _show_embedded_artwork(image, artwork->data, artwork->mime, file_name);
}

void PlaybackController::_show_artwork_placeholder()
{
    w_.artwork_label->show_placeholder();
}

void PlaybackController::_show_embedded_artwork(const QImage &image, const QByteArray &bytes,
                                                const QString &mime, const QString &source_name)
{
    w_.artwork_label->show_embedded_artwork(image, bytes, mime, source_name);
}

void PlaybackController::retranslate()
{
    // Each language-dependent text is rebuilt; refresh_audio_devices rewrites the "Default" prefix
    // and the output note.
    name_play_button(w_.play_button, playback_is_active());
    apply_output_mode_ui();
    refresh_audio_devices();
    if (current_track_)
        show_track(current_track_);
    else
        w_.track_title_label->setText(vellora::tr("Select a track", "曲を選択してください"));
}

} // namespace vellora
