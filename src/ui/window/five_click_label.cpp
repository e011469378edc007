/*
 * A label that allows no text selection or link opening and counts left-button releases, emitting
 * activated and starting over at each fifth.
 */
#include "ui/window/five_click_label.h"

#include <QMouseEvent>

namespace vellora {

FiveClickLabel::FiveClickLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::ArrowCursor);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
}

void FiveClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Only left-button releases count. The count is reset before the emit, so a slot reading
    // click_count sees zero.
    if (event->button() == Qt::LeftButton && ++clicks_ >= CLICKS) {
        clicks_ = 0;
        Q_EMIT activated();
    }
    // The base handler always receives the release, counted or not.
    QLabel::mouseReleaseEvent(event);
}

} // namespace vellora
