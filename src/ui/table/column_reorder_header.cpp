/*
 * Remembers a left-button press on a movable section. Once the mouse has moved past the drag
 * distance, it finds the visible section edge nearest the pointer and stores its x as the guide,
 * which paintEvent draws over the base header. A release, leaving the header, a new press or
 * turning moving off clears the guide. The base class still moves the section itself.
 */
#include "ui/table/column_reorder_header.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace vellora {

ColumnReorderHeader::ColumnReorderHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
}

void ColumnReorderHeader::set_sections_movable(bool movable)
{
    setSectionsMovable(movable);
    if (!movable)
        clear_guide();
}

void ColumnReorderHeader::clear_guide()
{
    if (guide_x_) {
        guide_x_.reset();
        viewport()->update();
    }
}

void ColumnReorderHeader::mousePressEvent(QMouseEvent *event)
{
    clear_guide();
    if (event->button() == Qt::LeftButton && sectionsMovable()) {
        press_position_ = event->position().toPoint();
        // A press beyond the last section gives -1, and later moves then show no guide.
        pressed_section_ = logicalIndexAt(*press_position_);
    } else {
        press_position_.reset();
        pressed_section_ = -1;
    }
    QHeaderView::mousePressEvent(event);
}

void ColumnReorderHeader::mouseMoveEvent(QMouseEvent *event)
{
    QHeaderView::mouseMoveEvent(event);
    if (!press_position_ || pressed_section_ < 0 || !(event->buttons() & Qt::LeftButton) ||
        !sectionsMovable()) {
        clear_guide();
        return;
    }
    const QPoint position = event->position().toPoint();
    // Below the platform's drag distance the press is still a click, so no guide appears yet.
    if ((position - *press_position_).manhattanLength() < QApplication::startDragDistance())
        return;
    std::optional<int> nearest;
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical))
            continue;
        const int left = sectionViewportPosition(logical);
        // Both edges of each visible section are candidates; on a tie the edge found first in
        // visual order is kept.
        for (const int edge : {left, left + sectionSize(logical)}) {
            if (!nearest || std::abs(edge - position.x()) < std::abs(*nearest - position.x()))
                nearest = edge;
        }
    }
    if (!nearest) {
        clear_guide();
        return;
    }
    // Clamped to 2..width-3 so the guide at the viewport's outer edges is drawn inside it.
    guide_x_ = std::clamp(*nearest, 2, std::max(2, viewport()->width() - 3));
    viewport()->update();
}

void ColumnReorderHeader::mouseReleaseEvent(QMouseEvent *event)
{
    QHeaderView::mouseReleaseEvent(event);
    press_position_.reset();
    pressed_section_ = -1;
    clear_guide();
}

void ColumnReorderHeader::leaveEvent(QEvent *event)
{
    QHeaderView::leaveEvent(event);
    clear_guide();
}

void ColumnReorderHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    if (!guide_x_)
        return;
    QPainter painter(viewport());
    // A 6-pixel line in a colour set against the window's lightness, under a 3-pixel accent line,
    // shows on light and dark headers alike.
    const QColor outline =
        palette().color(QPalette::Window).lightness() > 140 ? QColor(u"#101820") : QColor(u"#ffffff");
    QColor accent = palette().color(QPalette::Highlight);
    if (accent.alpha() < 220)
        accent.setAlpha(255);
    const int height = viewport()->height();
    painter.setPen(QPen(outline, 6));
    painter.drawLine(*guide_x_, 0, *guide_x_, height);
    painter.setPen(QPen(accent, 3));
    painter.drawLine(*guide_x_, 0, *guide_x_, height);
}

} // namespace vellora
