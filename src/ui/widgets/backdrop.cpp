#include "ui/widgets/backdrop.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace vellora {

Backdrop::Backdrop(QWidget &widget) : widget_(widget)
{
}

bool Backdrop::copy_is_current() const
{
    return !copy_.isNull() && copy_.deviceIndependentSize().toSize() == widget_.size() &&
           copy_.devicePixelRatio() == widget_.devicePixelRatioF() &&
           copy_origin_ == widget_.mapTo(widget_.window(), QPoint(0, 0));
}

void Backdrop::take_copy()
{
    QWidget *window = widget_.window();
    const QPoint origin = widget_.mapTo(window, QPoint(0, 0));
    copying_ = true;
    copy_ = window->grab(QRect(origin, widget_.size()));
    copying_ = false;
    copy_origin_ = origin;
}

void Backdrop::repaint(const QRect &area)
{
    QWidget *window = widget_.window();
    const QWindow *handle = window->windowHandle();
    if (window == &widget_ || !widget_.isVisible() || !widget_.updatesEnabled() || !handle ||
        !handle->isExposed() || widget_.testAttribute(Qt::WA_OpaquePaintEvent) ||
        window->testAttribute(Qt::WA_WState_InPaintEvent)) {
        widget_.update(area);
        return;
    }
    // Repaints already asked for go first, the ordinary way: one of them may lie behind the
    // widget, and would otherwise be hidden by the copy taken before it.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    if (!copy_is_current())
        take_copy();
    // Opaque only for this one repaint, so that it paints the widget alone.
    widget_.setAttribute(Qt::WA_OpaquePaintEvent, true);
    repainting_ = true;
    widget_.repaint(area);
    repainting_ = false;
    widget_.setAttribute(Qt::WA_OpaquePaintEvent, false);
}

Backdrop::Pass Backdrop::begin_paint(QPainter &painter, const QPaintEvent &event)
{
    if (copying_)
        return Pass::Copying;
    if (!repainting_ || copy_.isNull()) {
        // Something else repainted the widget: what lies behind it may have changed.
        copy_ = QPixmap();
        return Pass::Ordinary;
    }
    const QRect area = event.rect();
    const qreal ratio = copy_.devicePixelRatio();
    painter.drawPixmap(area, copy_, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    return Pass::OverCopy;
}

} // namespace vellora
