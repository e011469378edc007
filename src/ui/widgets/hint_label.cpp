/*
 * Splits the text into hints at " / " or full-width slash separators and greedily packs whole
 * hints onto lines that fit a width. Each line may word-wrap further when it is measured or
 * painted. height_for measures the same lines that paintEvent draws. resizeEvent calls
 * updateGeometry only when the height for the new width differs from the last one seen. With a
 * fixed vertical policy, the layout then reads the new sizeHint height.
 */
#include "ui/widgets/hint_label.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyleOption>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Word wrap in these flags lets a single hint wider than the label wrap inside itself, both when
// measured and when painted.
constexpr int TEXT_FLAGS = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QMargins frame_margins(const QWidget &widget)
{
    // The contents margins plus whatever the style sheet's border and padding take.
    const QRect contents = widget.contentsRect();
    // QRect::right() and bottom() are inclusive, hence the -1. For example, a 200-wide widget
    // whose contents end at x 189 has a right margin of 10.
    return {contents.left(), contents.top(), widget.width() - contents.right() - 1,
            widget.height() - contents.bottom() - 1};
}

} // namespace

HintLabel::HintLabel(QWidget *parent) : QLabel(parent)
{
    // The fixed vertical policy makes the layout take sizeHint's height, which current_height
    // keeps in step with the width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QStringList HintLabel::lines_for_width(int width) const
{
    // The captured separator is kept, so joining hints puts back exactly the text that stood
    // between them.
    static const QRegularExpression separator(u"(\\s+/\\s+|\u3000?\uFF0F\u3000?)"_s);
    const QString content = text();
    QStringList hints;
    QStringList separators;
    qsizetype start = 0;
    for (const QRegularExpressionMatch &match : separator.globalMatch(content)) {
        hints << content.mid(start, match.capturedStart() - start);
        separators << match.captured();
        start = match.capturedEnd();
    }
    // Without any separator the whole text is one hint, so hints is never empty and first() below
    // is valid.
    hints << content.mid(start);

    const QFontMetrics metrics(font());
    QStringList lines;
    QString line = hints.first();
    for (qsizetype i = 1; i < hints.size(); ++i) {
        const QString joined = line + separators[i - 1] + hints[i];
        if (metrics.horizontalAdvance(joined) <= width) {
            line = joined;
            continue;
        }
        // At a break the line ends with the trimmed separator after one space. For example, "Save"
        // broken before " / Open" becomes "Save /", and "Open" starts the next line.
        lines << line + separators[i - 1].trimmed().prepend(u' ');
        line = hints[i];
    }
    lines << line;
    return lines;
}

int HintLabel::text_height(const QStringList &lines, int width) const
{
    const QFontMetrics metrics(font());
    int height = 0;
    for (const QString &line : lines)
        height += metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), TEXT_FLAGS, line).height();
    return height;
}

int HintLabel::height_for(int width) const
{
    const QMargins margins = frame_margins(*this);
    const int inner = std::max(1, width - margins.left() - margins.right());
    return text_height(lines_for_width(inner), inner) + margins.top() + margins.bottom();
}

QSize HintLabel::sizeHint() const
{
    const QMargins margins = frame_margins(*this);
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(text()) + margins.left() + margins.right();
    return {width, current_height()};
}

// WA_Resized is set once the widget has been given a size. Before that the width is treated as
// unbounded, so every hint joins a single line.
int HintLabel::current_height() const
{
    // Before the first layout the label wants the one line its whole text takes.
    return testAttribute(Qt::WA_Resized) ? height_for(width()) : height_for(QWIDGETSIZE_MAX);
}

void HintLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Another number of lines needs another height: let the layout ask again.
    if (const int height = current_height(); height != last_height_) {
        last_height_ = height;
        updateGeometry();
    }
}

QSize HintLabel::minimumSizeHint() const
{
    // As narrow as the widest word; the height follows the width through heightForWidth.
    const QMargins margins = frame_margins(*this);
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &word : text().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return {widest + margins.left() + margins.right(), current_height()};
}

void HintLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // The style sheet's background and the frame are drawn first, since this paintEvent replaces
    // all of QLabel's painting.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    drawFrame(&painter);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    int y = area.top();
    for (const QString &line : lines_for_width(area.width())) {
        // Each line is measured with the same flags as in text_height, so lines are painted where
        // height_for counted them.
        const QRect box = painter.boundingRect(QRect(area.left(), y, area.width(), 100000), TEXT_FLAGS, line);
        painter.drawText(QRect(area.left(), y, area.width(), box.height()), TEXT_FLAGS, line);
        y += box.height();
    }
}

} // namespace vellora
