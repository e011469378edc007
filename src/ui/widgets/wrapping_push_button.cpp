/*
 * Draws a push button's text wrapped at spaces to the button's width minus the style's borders and
 * padding. sizeHint keeps the one-line width but asks for the height of the wrapped lines, and
 * minimumSizeHint lets the button shrink to its widest word. When the wrapping changes on resize,
 * resizeEvent calls updateGeometry so the layout fetches the new height. paintEvent draws the
 * wrapped text through the style.
 */
#include "ui/widgets/wrapping_push_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace vellora {

using namespace Qt::StringLiterals;

QString WrappingPushButton::wrapped_text(int width) const
{
    const QFontMetrics metrics(font());
    QStringList lines;
    QString line;
    // Greedy fill: a word joins the current line if the joined text fits. The first word of a line
    // is always taken, even when it is wider than width, so words never split. Example: width 60,
    // "Open the" at 55 px and "Open the file" at 80 px gives "Open the\nfile".
    for (const QString &word : text().split(u' ', Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + u' ' + word;
        if (line.isEmpty() || metrics.horizontalAdvance(joined) <= width) {
            line = joined;
            continue;
        }
        lines << line;
        line = word;
    }
    lines << line;
    return lines.join(u'\n');
}

QSize WrappingPushButton::size_for_text(const QString &text) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = text;
    // TextShowMnemonic measures the text with a "&" shortcut marker taking no width, as it is
    // drawn.
    const QSize label = fontMetrics().size(Qt::TextShowMnemonic, text);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, label, this).expandedTo(minimumSize());
}

int WrappingPushButton::chrome_width() const
{
    // The chrome is the one-line button width minus the text's own advance, so it includes any
    // expansion up to minimumSize.
    return size_for_text(text()).width() - fontMetrics().horizontalAdvance(text());
}

QString WrappingPushButton::shown_text() const
{
    // Before the first layout the button has no width yet; it then wants one line.
    return width() > 0 && testAttribute(Qt::WA_Resized) ? wrapped_text(std::max(1, width() - chrome_width()))
                                                        : text();
}

// Width from the unwrapped text and height from the wrapped text, so a wide button still asks for
// one line.
QSize WrappingPushButton::sizeHint() const
{
    return {size_for_text(text()).width(), size_for_text(shown_text()).height()};
}

QSize WrappingPushButton::minimumSizeHint() const
{
    int widest = 0;
    for (const QString &word : text().split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    // Chrome plus the widest word is the narrowest width at which no word overflows a line.
    return {chrome_width() + widest, sizeHint().height()};
}

void WrappingPushButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // A new number of lines needs a new height: let the layout ask again.
    if (const QString shown = shown_text(); shown != last_shown_) {
        last_shown_ = shown;
        updateGeometry();
    }
}

void WrappingPushButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown_text();
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace vellora
