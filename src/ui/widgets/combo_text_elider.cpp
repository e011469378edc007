/*
 * Repaints a non-editable combo box from an event filter. On each paint event it builds a style
 * option from the box's state and lets the style draw the frame and field. It then draws its own
 * filled triangle in the arrow's rectangle, and last the label, with the current text elided to
 * the field's width. Returning true skips the box's own paintEvent, so nothing is drawn twice.
 * Editable boxes and every other event pass through untouched.
 */
#include "ui/widgets/combo_text_elider.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QPolygonF>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace vellora {

void ComboTextElider::install(QComboBox *combo)
{
    // The filter is created as the box's child, so Qt deletes it together with the box.
    combo->installEventFilter(new ComboTextElider(combo));
}

bool ComboTextElider::eventFilter(QObject *watched, QEvent *event)
{
    auto *combo = qobject_cast<QComboBox *>(watched);
    if (!combo || event->type() != QEvent::Paint || combo->isEditable())
        return false;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = true;
    option.currentText = combo->currentText();
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    // State_On while the popup list is visible, so the style draws the open look.
    if (combo->view() && combo->view()->isVisible())
        option.state |= QStyle::State_On;
    if (combo->hasFocus())
        option.state |= QStyle::State_HasFocus;

    QStylePainter painter(combo);
    // The frame and field as the style sheet draws them; the arrow is drawn below so that the
    // box keeps its whole rounded border on the right.
    option.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect arrow =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    QColor ink = combo->palette().color(QPalette::ButtonText);
    // An alpha of 110 out of 255 dims the triangle for a disabled box.
    if (!combo->isEnabled())
        ink.setAlpha(110);
    const QPointF centre = QRectF(arrow).center();
    const QPolygonF triangle(
        {centre + QPointF(-4.5, -2.5), centre + QPointF(4.5, -2.5), centre + QPointF(0, 3)});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPolygon(triangle);
    painter.restore();
    const QRect label =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    // The room for text is the field width less the icon and its 4-pixel gap, less 2. For example,
    // a 120-pixel field with a 16-pixel icon leaves 98 pixels before "…" appears.
    option.currentText =
        combo->fontMetrics().elidedText(option.currentText, Qt::ElideRight, label.width() - icon - 2);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    return true;
}

} // namespace vellora
