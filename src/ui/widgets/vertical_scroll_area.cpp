/*
 * Keeps a scroll area's content exactly as wide as its viewport, with the horizontal bar switched
 * off. The width is refitted when content is set and on each resize. It is refitted again one
 * event-loop turn after the vertical bar's range changes, because that can show or hide the bar
 * and so change the viewport width.
 */
#include "ui/widgets/vertical_scroll_area.h"

#include <QScrollBar>
#include <QTimer>

namespace vellora {

VerticalScrollArea::VerticalScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar appearing or disappearing changes the viewport's width.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &VerticalScrollArea::fit_width_later);
}

void VerticalScrollArea::set_content(QWidget *widget)
{
    setWidget(widget);
    fit_width();
}

void VerticalScrollArea::fit_width()
{
    QWidget *content = widget();
    if (!content)
        return;
    // The max guards against a negative viewport width during early layout, which setFixedWidth
    // would otherwise receive.
    const int width = std::max(0, viewport()->width());
    if (content->width() != width)
        content->setFixedWidth(width);
}

void VerticalScrollArea::fit_width_later()
{
    // Deferred with a zero timer so the fit runs after the scroll area has laid out the viewport
    // for the bar's new state.
    QTimer::singleShot(0, this, &VerticalScrollArea::fit_width);
}

void VerticalScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fit_width();
    // Fits now for the new size, and again later in case this resize itself shows or hides the
    // vertical bar.
    fit_width_later();
}

} // namespace vellora
