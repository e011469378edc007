/*
 * Keeps its items in a list and positions them through arrange, which both measures (for
 * heightForWidth) and places them (for setGeometry). Rows fill until the next item's hint would
 * pass the width. Each row is then shifted against the right edge, with its items centred
 * vertically on the row's tallest hint. setGeometry stores the row count that row_count() reports.
 */
#include "ui/widgets/flow_layout.h"

#include <QWidget>

namespace vellora {

FlowLayout::FlowLayout(QWidget *parent) : QLayout(parent)
{
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items. takeAt removes each one from the list, so the loop ends when it
    // returns nullptr.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

int FlowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // QList::value gives nullptr for an index out of range, as QLayout expects from itemAt.
    return items_.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Expands in no direction: items keep their size hints and any spare width is left empty.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

int FlowLayout::gap() const
{
    const int gap = spacing();
    // When spacing() is negative, 6 pixels is used.
    return gap >= 0 ? gap : 6;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The minimum is the largest single hint, since at the narrowest width each item sits on a row
    // of its own.
    for (const QLayoutItem *item : items_) {
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? gap() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true, &rows_);
}

int FlowLayout::arrange(const QRect &rect, bool apply, int *rows_used) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int spacing = gap();
    QList<QLayoutItem *> row;
    int row_width = 0;
    int y = area.top();
    int rows = 0;
    const auto place_row = [&] {
        if (row.isEmpty())
            return;
        int row_height = 0;
        for (const QLayoutItem *item : std::as_const(row))
            row_height = std::max(row_height, item->sizeHint().height());
        if (apply) {
            // Each row starts at the right edge less its width. For example, in a 300-wide area at
            // x 0, a 120-wide row starts at 180.
            int x = area.right() + 1 - row_width;
            for (QLayoutItem *item : std::as_const(row)) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (row_height - hint.height()) / 2), hint));
                x += hint.width() + spacing;
            }
        }
        y += row_height + spacing;
        ++rows;
        row.clear();
        row_width = 0;
    };
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const int width = item->sizeHint().width();
        // An item is never moved off an empty row, so one wider than the area still gets a row of
        // its own.
        if (!row.isEmpty() && row_width + spacing + width > area.width())
            place_row();
        row_width += (row.isEmpty() ? 0 : spacing) + width;
        row.append(item);
    }
    place_row();
    if (rows_used)
        *rows_used = rows;
    const QMargins margins = contentsMargins();
    // The spacing after the last row is taken off: two rows of height 20 with a spacing of 6 give
    // 46, plus the margins.
    return (rows > 0 ? y - spacing - area.top() : 0) + margins.top() + margins.bottom();
}

} // namespace vellora
