/*
 * Shows a track's embedded picture scaled to the label. In Edit Mode it accepts a dropped local
 * JPEG or PNG file and reports it through imageDropped. The shown picture can be dragged out as a
 * file. The original bytes and mime type are kept next to the decoded image; a drag writes those
 * bytes into a temporary folder owned by the label and offers that file's URL.
 * show_embedded_artwork and show_placeholder switch between the two states, and retranslate sets
 * the tooltip and, with no artwork, the placeholder text.
 */
#include "ui/tagging/artwork_drop_label.h"

#include "core/file_names.h"
#include "core/i18n.h"
#include "core/image_types.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QStyle>
#include <QTemporaryDir>
#include <QUrl>

namespace vellora {

using namespace Qt::StringLiterals;

// Compared after lowercasing, so "Cover.PNG" matches ".png".
const QStringList ArtworkDropLabel::SUPPORTED_EXTENSIONS = {u".jpg"_s, u".jpeg"_s, u".png"_s};

ArtworkDropLabel::ArtworkDropLabel(QWidget *parent) : QLabel(parent)
{
    setObjectName(u"artworkDropLabel"_s);
    setAlignment(Qt::AlignCenter);
    setProperty("dropActive", false);
    // Made once per label. If it cannot be created, export_dir_ stays null, write_export_file
    // returns nothing, and the picture cannot be dragged out.
    auto dir = std::make_unique<QTemporaryDir>();
    if (dir->isValid())
        export_dir_ = std::move(dir);
    // Drops stay off until set_editing_enabled(true).
    setAcceptDrops(false);
}

ArtworkDropLabel::~ArtworkDropLabel() = default;

// The first local URL that is an existing regular file with a supported extension wins; remote
// URLs and folders are skipped. It returns the canonical path, or an empty string when nothing
// matches.
QString ArtworkDropLabel::image_path_from_mime(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        const QString extension = file_extension(info.fileName()).toLower();
        if (info.isFile() && SUPPORTED_EXTENSIONS.contains(extension))
            return info.canonicalFilePath();
    }
    return {};
}

void ArtworkDropLabel::set_editing_enabled(bool enabled)
{
    editing_enabled_ = enabled;
    setAcceptDrops(enabled);
    retranslate();
}

// With artwork, the tooltip is two sentences joined into one (the first ends in a space). Without
// artwork, it also resets all stored state through show_placeholder.
void ArtworkDropLabel::retranslate()
{
    if (has_artwork()) {
        setToolTip(vellora::tr("Drag this artwork to a folder to extract the original image. ",
                               "この画像をフォルダーへドラッグすると元画像を無劣化で取り出せます。") +
                   (editing_enabled_ ? vellora::tr("Drop a JPEG or PNG image here to replace it.",
                                                   "JPEGまたはPNG画像をここへドロップすると置き換えます。")
                                     : vellora::tr("Enable Edit Mode to replace it.",
                                                   "画像を置き換えるには編集モードを有効にします。")));
        return;
    }
    setToolTip(editing_enabled_
                   ? vellora::tr("Select tracks in the playlist, then drop a JPEG or PNG image here.",
                                 "プレイリストで曲を選択し、JPEGまたはPNG画像をここへドロップします。")
                   : vellora::tr("Enable Edit Mode to change artwork.",
                                 "画像を変更するには編集モードを有効にします。"));
    show_placeholder();
}

// Clears the bytes, mime type, name, both images and any pending drag start, so nothing of the
// last picture can be dragged out.
void ArtworkDropLabel::show_placeholder()
{
    bytes_.clear();
    mime_.clear();
    source_name_.clear();
    shown_ = QPixmap();
    image_ = QImage();
    drag_start_.reset();
    setCursor(Qt::ArrowCursor);
    setPixmap(QPixmap());
    setText(u"NO ARTWORK\n\n"_s +
            (editing_enabled_ ? vellora::tr("Drop JPEG / PNG here", "JPEG / PNGをここへドロップ")
                              : vellora::tr("Enable Edit Mode to change artwork", "編集モードで画像を変更")));
}

void ArtworkDropLabel::show_embedded_artwork(const QImage &image, const QByteArray &bytes,
                                             const QString &mime, const QString &source_name)
{
    bytes_ = bytes;
    mime_ = mime;
    // The name is used as the stem of the file written when the picture is dragged out.
    source_name_ = source_name.isEmpty() ? u"artwork"_s : source_name;
    image_ = image;
    setText(QString());
    fit_picture();
    setCursor(Qt::OpenHandCursor);
    retranslate();
}

// Scales from the full decoded image each time, never from the last shown pixmap, so shrinking and
// then growing loses no detail. Before the label is laid out its contents rect is empty, and
// minimumSize is used instead.
void ArtworkDropLabel::fit_picture()
{
    QSize area = contentsRect().size();
    if (area.isEmpty())
        area = minimumSize();
    shown_ = QPixmap::fromImage(image_.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    setPixmap(shown_);
}

void ArtworkDropLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The panel gives the picture the height it can spare: it follows the label's size.
    if (!image_.isNull() && shown_.size() != image_.size().scaled(contentsRect().size(), Qt::KeepAspectRatio))
        fit_picture();
}

QString ArtworkDropLabel::export_folder() const
{
    return export_dir_ ? export_dir_->path() : QString();
}

QString ArtworkDropLabel::write_export_file() const
{
    if (!export_dir_ || bytes_.isEmpty())
        return {};
    // A blank stem becomes "artwork". The extension is chosen from the bytes and the mime type,
    // and a later export with the same stem replaces the earlier file.
    QString stem = file_stem(source_name_).trimmed();
    if (stem.isEmpty())
        stem = u"artwork"_s;
    const QString path = export_dir_->filePath(stem + artwork_file_extension(bytes_, mime_));
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial file at the path; any failure returns empty.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes_) != bytes_.size() || !file.commit())
        return {};
    return path;
}

// Changing a property does not restyle a widget by itself; unpolishing and polishing it again
// makes style sheet rules on dropActive take effect.
void ArtworkDropLabel::set_drop_active(bool active)
{
    setProperty("dropActive", active);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void ArtworkDropLabel::dragEnterEvent(QDragEnterEvent *event)
{
    // Ignoring the enter event refuses the drag, and the highlight stays off.
    if (!editing_enabled_ || image_path_from_mime(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    set_drop_active(true);
    event->acceptProposedAction();
}

void ArtworkDropLabel::dragMoveEvent(QDragMoveEvent *event)
{
    if (!editing_enabled_ || image_path_from_mime(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void ArtworkDropLabel::dragLeaveEvent(QDragLeaveEvent *event)
{
    set_drop_active(false);
    QLabel::dragLeaveEvent(event);
}

// The highlight is cleared first, whatever follows; the path is checked again because the drop may
// carry other data than the drag showed.
void ArtworkDropLabel::dropEvent(QDropEvent *event)
{
    set_drop_active(false);
    const QString path = editing_enabled_ ? image_path_from_mime(event->mimeData()) : QString();
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT imageDropped(path);
}

void ArtworkDropLabel::mousePressEvent(QMouseEvent *event)
{
    // A drag can start only from a left press on a shown picture; any other press forgets an
    // earlier start point.
    if (event->button() == Qt::LeftButton && has_artwork())
        drag_start_ = event->position().toPoint();
    else
        drag_start_.reset();
    QLabel::mousePressEvent(event);
}

void ArtworkDropLabel::mouseReleaseEvent(QMouseEvent *event)
{
    drag_start_.reset();
    QLabel::mouseReleaseEvent(event);
}

void ArtworkDropLabel::mouseMoveEvent(QMouseEvent *event)
{
    // The drag starts once the pointer has moved the platform's drag distance (Manhattan length).
    // The start point is cleared first, so one press starts at most one drag. If no file can be
    // written, the move goes to the base class.
    if ((event->buttons() & Qt::LeftButton) && drag_start_ &&
        (event->position().toPoint() - *drag_start_).manhattanLength() >= QApplication::startDragDistance()) {
        drag_start_.reset();
        if (start_drag())
            return;
    }
    QLabel::mouseMoveEvent(event);
}

bool ArtworkDropLabel::start_drag()
{
    const QString path = write_export_file();
    if (path.isEmpty())
        return false;
    // The mime data belongs to the drag, and the drag to the label. exec runs until the drop ends
    // and offers only a copy. True is returned even when the drop is cancelled.
    auto *data = new QMimeData();
    data->setUrls({QUrl::fromLocalFile(path)});
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(shown_.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    drag->exec(Qt::CopyAction);
    return true;
}

} // namespace vellora
