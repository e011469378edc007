#pragma once

#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <memory>
#include <optional>

class QMimeData;
class QTemporaryDir;

namespace vellora {

// The artwork view of the now-playing panel. Shows the picture of the shown track (or a
// placeholder), takes a JPEG or PNG file dropped on it in Edit Mode, and lets the user drag the
// embedded picture out as an untouched image file in both modes.
class ArtworkDropLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ArtworkDropLabel(QWidget *parent = nullptr);
    ~ArtworkDropLabel() override;

    // Image files a drop accepts, by extension (any letter case).
    static const QStringList SUPPORTED_EXTENSIONS;

    // The first dragged URL that is an existing local image file of an accepted extension, as an
    // absolute path with links resolved; empty when there is none.
    static QString image_path_from_mime(const QMimeData *data);

    void set_editing_enabled(bool enabled);
    bool editing_enabled() const { return editing_enabled_; }
    // Re-sets the tooltip in the current language (and the placeholder when no picture is shown).
    void retranslate();
    void show_placeholder();
    // `bytes` are the picture exactly as embedded; `source_name` names the exported file.
    void show_embedded_artwork(const QImage &image, const QByteArray &bytes, const QString &mime,
                               const QString &source_name);
    bool has_artwork() const { return !shown_.isNull(); }

    // Writes the picture into the label's private folder as <source stem><real image extension>
    // and returns its path; empty when there is no picture, no folder or the write fails.
    QString write_export_file() const;
    QString export_folder() const;

Q_SIGNALS:
    void imageDropped(const QString &path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Shows the picture scaled into the label as it is now.
    void fit_picture();
    void set_drop_active(bool active);
    bool start_drag();

    QByteArray bytes_;
    QString mime_;
    QString source_name_;
    QImage image_; // the picture as decoded, scaled again when the label's size changes
    QPixmap shown_;
    std::unique_ptr<QTemporaryDir> export_dir_;
    std::optional<QPoint> drag_start_;
    bool editing_enabled_ = false;
};

} // namespace vellora
