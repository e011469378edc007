/*
 * Paints the window background from one pixmap cached at device resolution. The pixmap holds the
 * theme's canvas colour, the user's image if any scaled to cover at the theme's opacity, and the
 * smoke colour over both. A theme, image or size change drops the cache; the next paint rebuilds
 * it and copies out only the exposed rectangle.
 */
#include "ui/window/background_canvas.h"

#include "core/settings_keys.h"
#include "ui/window/style.h"

#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

namespace vellora {

BackgroundCanvas::BackgroundCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("backgroundCanvas"));
    // Turned off so that a style sheet background is not painted before the cached canvas.
    setAttribute(Qt::WA_StyledBackground, false);
}

void BackgroundCanvas::set_theme(const QString &theme)
{
    theme_ = normalize_theme(theme);
    composed_ = QPixmap();
    update();
}

bool BackgroundCanvas::set_background_image(const QString &path)
{
    QPixmap pixmap;
    if (!path.isEmpty()) {
        QImageReader reader(path);
        // Applies the image's own orientation data, so rotated photos come out upright.
        reader.setAutoTransform(true);
        pixmap = QPixmap::fromImageReader(&reader);
    }
    // A failed load also clears any earlier image, so an unreadable path leaves the canvas with no
    // image.
    if (pixmap.isNull()) {
        clear_background_image();
        return false;
    }
    image_path_ = path;
    background_pixmap_ = pixmap;
    composed_ = QPixmap();
    update();
    return true;
}

void BackgroundCanvas::clear_background_image()
{
    image_path_.clear();
    background_pixmap_ = QPixmap();
    composed_ = QPixmap();
    update();
}

QRect BackgroundCanvas::cover_rect(const QSize &image, const QSize &canvas)
{
    if (image.isEmpty() || canvas.isEmpty())
        return {};
    const QSize scaled = image.scaled(canvas, Qt::KeepAspectRatioByExpanding);
    // Integer division rounds towards zero; the offsets are never positive, so round down here.
    const auto offset = [](int free) { return free >= 0 ? free / 2 : -((-free + 1) / 2); };
    return {QPoint(offset(canvas.width() - scaled.width()), offset(canvas.height() - scaled.height())),
            scaled};
}

const QPixmap &BackgroundCanvas::composed()
{
    const qreal ratio = devicePixelRatioF();
    // The cache is compared in physical pixels, so a change of device pixel ratio at the same size
    // also rebuilds it.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!composed_.isNull() && composed_.size() == pixels)
        return composed_;
    const BackgroundPaint paint = background_paint_values(theme_);
    composed_ = QPixmap(pixels);
    composed_.setDevicePixelRatio(ratio);
    QPainter painter(&composed_);
    painter.fillRect(rect(), paint.canvas);
    if (!background_pixmap_.isNull()) {
        const QRect target = cover_rect(background_pixmap_.size(), size());
        // The image is scaled once to the target's physical size with smooth filtering, so
        // drawPixmap only copies it.
        const QPixmap scaled =
            background_pixmap_.scaled(target.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.setOpacity(paint.image_opacity);
        painter.drawPixmap(target, scaled);
        painter.setOpacity(1.0);
    }
    // The smoke colour goes over the image and the canvas colour alike.
    painter.fillRect(rect(), paint.smoke);
    return composed_;
}

void BackgroundCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPixmap &canvas = composed();
    const QRect area = event->rect();
    const qreal ratio = canvas.devicePixelRatio();
    // The source rectangle is scaled by the ratio because the cached pixmap holds device pixels.
    painter.drawPixmap(area, canvas, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void BackgroundCanvas::resizeEvent(QResizeEvent *event)
{
    composed_ = QPixmap();
    QWidget::resizeEvent(event);
}

} // namespace vellora
