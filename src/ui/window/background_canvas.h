#pragma once

#include <QPixmap>
#include <QWidget>

namespace vellora {

// The window's central widget: the theme's canvas colour, optionally the user's image scaled to
// cover the whole canvas, and over both a veil of the theme's smoke colour.
class BackgroundCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit BackgroundCanvas(QWidget *parent = nullptr);

    void set_theme(const QString &theme);
    const QString &theme() const { return theme_; }

    // Loads the image; false (and no image) when the path is empty or does not load as one.
    bool set_background_image(const QString &path);
    void clear_background_image();
    const QString &image_path() const { return image_path_; }
    const QPixmap &background_pixmap() const { return background_pixmap_; }
    bool has_background_image() const { return !background_pixmap_.isNull(); }

    // Where the scaled image lies so that it covers a canvas of `canvas` size, centred.
    static QRect cover_rect(const QSize &image, const QSize &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const QPixmap &composed();

    QString theme_ = QStringLiteral("dark");
    QString image_path_;
    QPixmap background_pixmap_;
    // The whole canvas as painted, kept until the size, theme or image changes: translucent
    // panels make every child repaint paint the canvas below it.
    QPixmap composed_;
};

} // namespace vellora
