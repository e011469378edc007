#include "ui/widgets/marquee_label.h"

#include <QPainter>
#include <QStyleOption>

#include <cmath>

namespace vellora {

MarqueeLabel::MarqueeLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumSize(0, 28);
    timer_.setInterval(INTERVAL_MS);
    connect(&timer_, &QTimer::timeout, this, &MarqueeLabel::tick);
    set_text(text);
}

void MarqueeLabel::set_text(const QString &text)
{
    setText(text);
    setToolTip(text);
    offset_ = 0;
    pause_ = PAUSE_TICKS;
    synchronize();
    update();
}

QRect MarqueeLabel::content_rect() const
{
    return rect().adjusted(8, 1, -8, -1);
}

int MarqueeLabel::text_width() const
{
    return fontMetrics().horizontalAdvance(text());
}

bool MarqueeLabel::is_overflowing() const
{
    return text_width() > std::max(0, content_rect().width());
}

void MarqueeLabel::synchronize()
{
    const bool overflowing = is_overflowing();
    if (isVisible() && overflowing) {
        if (!timer_.isActive())
            timer_.start();
    } else {
        timer_.stop();
        if (!overflowing)
            offset_ = 0;
    }
}

void MarqueeLabel::tick()
{
    if (!is_overflowing()) {
        synchronize();
        update();
        return;
    }
    if (pause_ > 0) {
        --pause_;
        return;
    }
    offset_ += STEP;
    const double cycle = text_width() + GAP;
    if (offset_ >= cycle) {
        offset_ = std::fmod(offset_, cycle);
        pause_ = PAUSE_TICKS;
    }
    update();
}

void MarqueeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QRect area = content_rect();
    if (area.width() <= 0 || text().isEmpty())
        return;
    painter.setClipRect(area);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    if (!is_overflowing()) {
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text());
        return;
    }
    const int width = text_width();
    const double x = area.left() - offset_;
    painter.drawText(QRectF(x, area.top(), width, area.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.drawText(QRectF(x + width + GAP, area.top(), width, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

void MarqueeLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    synchronize();
}

void MarqueeLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    synchronize();
}

void MarqueeLabel::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    timer_.stop();
}

} // namespace vellora
