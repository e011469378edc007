/*
 * Paints the window's backdrop: each repaint fills the whole widget with the theme's canvas
 * colour, then its smoke colour over it.
 */
#include "ui/background_canvas.h"

#include "ui/style.h"

#include <QPainter>

namespace vellora {

BackgroundCanvas::BackgroundCanvas(QWidget *parent) : QWidget(parent)
{
    // Off, so only paintEvent draws the background.
    setAttribute(Qt::WA_StyledBackground, false);
}

void BackgroundCanvas::set_theme(const QString &theme)
{
    theme_ = theme;
    update();
}

void BackgroundCanvas::paintEvent(QPaintEvent *)
{
    const BackgroundPaint paint = background_paint_values(theme_);
    QPainter painter(this);
    painter.fillRect(rect(), paint.canvas);
    painter.fillRect(rect(), paint.smoke);
}

} // namespace vellora
