/*
 * Lays the label's text out with QTextLayout at a content width, keeps up to max_lines_ lines and
 * puts the rest, elided, into the last one. Painting, the size hints, heightForWidth and the
 * tooltip all go through lines_for, so the lines measured are the lines drawn. The content width
 * is the widget width less the contents margins and twice margin(); extra_width and extra_height
 * give those amounts, and callers take them off before calling lines_for.
 */
#include "ui/widgets/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace vellora {

// A max_lines below 1 becomes 1, so lines_for's last-line branch fires on the very first line.
ElidedLabel::ElidedLabel(int max_lines, QWidget *parent) : QLabel(parent), max_lines_(std::max(1, max_lines))
{
    setWordWrap(false); // the lines are broken here
    setTextFormat(Qt::PlainText);
}

QStringList ElidedLabel::lines_for(int width, bool *elided) const
{
    *elided = false;
    QStringList lines;
    const QString whole = text();
    // Empty text, or a width of zero or less, gives no lines; heightForWidth still reserves one
    // line for that case.
    if (whole.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(whole, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With max_lines_ at 2, the first line is kept as QTextLayout broke it and the second
        // takes all the remaining text, elided. The loop stops there, so no later line is created.
        if (int(lines.size()) + 1 == max_lines_) {
            // The last line shown takes the rest of the text, elided when it is too long.
            const QString rest = whole.mid(line.textStart()).trimmed();
            const QString shown = fontMetrics().elidedText(rest, Qt::ElideRight, width);
            *elided = shown != rest;
            lines << shown;
            break;
        }
        // The spaces left at a break are trimmed, so every line starts flush left.
        lines << whole.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ElidedLabel::extra_width() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

int ElidedLabel::extra_height() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

QStringList ElidedLabel::shown_lines() const
{
    bool elided = false;
    return lines_for(width() - extra_width(), &elided);
}

bool ElidedLabel::is_elided() const
{
    bool elided = false;
    lines_for(width() - extra_width(), &elided);
    return elided;
}

int ElidedLabel::heightForWidth(int width) const
{
    bool elided = false;
    const int lines = int(lines_for(width - extra_width(), &elided).size());
    // For example, three lines at a 17-pixel line spacing with 4 pixels of margins give 55. No
    // lines still count as one, so an empty label keeps its height.
    return std::max(1, lines) * fontMetrics().lineSpacing() + extra_height();
}

QSize ElidedLabel::sizeHint() const
{
    // The whole text on one line, up to about forty characters: a wider panel shows it on fewer lines.
    const int width =
        std::min(fontMetrics().horizontalAdvance(text()), 40 * fontMetrics().averageCharWidth()) +
        extra_width();
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // As narrow as its parent makes it; the height follows the width through heightForWidth.
    return {4 * fontMetrics().averageCharWidth() + extra_width(),
            fontMetrics().lineSpacing() + extra_height()};
}

bool ElidedLabel::event(QEvent *event)
{
    // A tooltip set from outside skips this branch. Otherwise, returning true keeps QLabel from
    // handling the event itself.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // The whole text, only while part of it is left out.
        auto *help = static_cast<QHelpEvent *>(event);
        if (is_elided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    bool elided = false;
    // Lines are stacked one line spacing apart, the same step heightForWidth counted.
    QRect line_rect(area.left(), area.top(), area.width(), fontMetrics().lineSpacing());
    for (const QString &line : lines_for(area.width(), &elided)) {
        style()->drawItemText(&painter, line_rect, int(Qt::AlignLeft | Qt::AlignVCenter), palette(),
                              isEnabled(), line, foregroundRole());
        line_rect.translate(0, fontMetrics().lineSpacing());
    }
}

} // namespace vellora
