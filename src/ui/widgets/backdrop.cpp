#include "ui/widgets/backdrop.h"

#include <QCoreApplication>
#include <QLabel>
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

bool Backdrop::can_repaint_now() const
{
    const QWidget *window = widget_.window();
    const QWindow *handle = window->windowHandle();
    return window != &widget_ && widget_.isVisible() && widget_.updatesEnabled() && handle &&
           handle->isExposed() && !widget_.testAttribute(Qt::WA_OpaquePaintEvent) &&
           !window->testAttribute(Qt::WA_WState_InPaintEvent);
}

void Backdrop::repaint(const QRect &area)
{
    if (!can_repaint_now()) {
        widget_.update(area);
        return;
    }
    repaint_alone(area, {});
}

void Backdrop::change(const std::function<void()> &change)
{
    if (!can_repaint_now()) {
        change();
        return;
    }
    repaint_alone(widget_.rect(), change);
}

void Backdrop::repaint_alone(const QRect &area, const std::function<void()> &change)
{
    QWidget *window = widget_.window();
    // Repaints already asked for go first, the ordinary way: one of them may lie behind the
    // widget, and would otherwise be hidden by the copy taken before it.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    if (!copy_is_current())
        take_copy();
    // Opaque only for this one repaint, so that it paints the widget alone.
    widget_.setAttribute(Qt::WA_OpaquePaintEvent, true);
    if (change)
        change();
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

BackdropFilter::BackdropFilter(QWidget &widget) : QObject(&widget), backdrop_(widget)
{
    widget.installEventFilter(this);
}

bool BackdropFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    QPainter painter(static_cast<QWidget *>(parent()));
    // While the copy is taken, only what Qt painted behind the widget's own painting is wanted.
    return backdrop_.begin_paint(painter, *static_cast<QPaintEvent *>(event)) == Backdrop::Pass::Copying;
}

void set_label_text(QLabel &label, const QString &text)
{
    if (label.text() == text)
        return;
    BackdropFilter *filter = label.findChild<BackdropFilter *>(QString(), Qt::FindDirectChildrenOnly);
    if (!filter) {
        label.setText(text);
        return;
    }
    filter->backdrop().change([&] { label.setText(text); });
}

} // namespace vellora
