#include "ui/widgets/marquee_label.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>

#include <cmath>

namespace vellora {

MarqueeLabel::MarqueeLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumSize(0, 28);
    timer_.setInterval(INTERVAL_MS);
    connect(&timer_, &QTimer::timeout, this, &MarqueeLabel::run_due_ticks);
    set_text(text);
}

void MarqueeLabel::set_text(const QString &text)
{
    setText(text);
    setToolTip(text);
    offset_ = 0;
    pause_ = PAUSE_TICKS;
    synchronize();
    // The pause after the change counts from now.
    if (timer_.isActive())
        schedule_ticks();
    update();
}

QRect MarqueeLabel::content_rect() const
{
    return rect().adjusted(8, 1, -8, -1);
}

int MarqueeLabel::text_width() const
{
    // Measuring shapes the whole text; the animation asks for it at every tick and paint.
    if (measured_width_ < 0 || measured_text_ != text() || measured_font_ != font()) {
        measured_text_ = text();
        measured_font_ = font();
        measured_width_ = fontMetrics().horizontalAdvance(measured_text_);
    }
    return measured_width_;
}

const QPixmap &MarqueeLabel::text_picture(const QRect &area) const
{
    // The scrolling text drawn once and then only moved: drawing it anew at every step would
    // shape it again each time.
    const QColor color = palette().color(foregroundRole());
    const qreal ratio = devicePixelRatioF();
    const QSize size(text_width(), area.height());
    if (picture_.isNull() || picture_text_ != text() || picture_font_ != font() || picture_color_ != color ||
        picture_.deviceIndependentSize().toSize() != size || picture_.devicePixelRatio() != ratio) {
        picture_ = QPixmap((QSizeF(size) * ratio).toSize());
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        painter.setFont(font());
        painter.setPen(color);
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text());
        picture_text_ = text();
        picture_font_ = font();
        picture_color_ = color;
    }
    return picture_;
}

bool MarqueeLabel::is_overflowing() const
{
    return text_width() > std::max(0, content_rect().width());
}

int MarqueeLabel::ticks_until_visible_change() const
{
    // The text is drawn at whole pixels, so most ticks change nothing on screen: the pause ticks,
    // and the steps that stay within a pixel. The timer sleeps through those and runs them all
    // when it wakes, so the text still moves at the same ticks as with a wakeup at every tick.
    if (!is_overflowing())
        return 1;
    int ticks = pause_;
    double offset = offset_;
    const double cycle = text_width() + GAP;
    do {
        ++ticks;
        const double before = std::floor(offset);
        offset += STEP;
        if (offset >= cycle || std::floor(offset) != before)
            break;
    } while (ticks < PAUSE_TICKS + 4);
    return ticks;
}

void MarqueeLabel::run_due_ticks()
{
    for (int i = 0; i < due_ticks_ && timer_.isActive(); ++i)
        tick();
    if (timer_.isActive())
        schedule_ticks();
}

void MarqueeLabel::schedule_ticks()
{
    due_ticks_ = ticks_until_visible_change();
    timer_.start(due_ticks_ * INTERVAL_MS);
}

void MarqueeLabel::synchronize()
{
    const bool overflowing = is_overflowing();
    if (isVisible() && overflowing) {
        if (!timer_.isActive())
            schedule_ticks();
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
    const double before = std::floor(offset_);
    offset_ += STEP;
    const double cycle = text_width() + GAP;
    if (offset_ >= cycle) {
        offset_ = std::fmod(offset_, cycle);
        pause_ = PAUSE_TICKS;
    }
    // The text is drawn at whole pixels: a step within the same pixel changes nothing on screen.
    // Only the text moves, so only the text's area is repainted, over what lies behind it.
    if (std::floor(offset_) != before)
        backdrop_.repaint(content_rect());
}

void MarqueeLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const Backdrop::Pass pass = backdrop_.begin_paint(painter, *event);
    if (pass != Backdrop::Pass::OverCopy) {
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    if (pass == Backdrop::Pass::Copying)
        return;
    const QRect area = content_rect();
    if (area.width() <= 0 || text().isEmpty())
        return;
    if (!is_overflowing()) {
        painter.setClipRect(area);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text());
        return;
    }
    // The two copies of the scrolling text, each cut to what shows of it in the area: no clip to
    // set up at every step.
    const QRect shown = area & event->rect();
    const QPixmap &picture = text_picture(area);
    const qreal ratio = picture.devicePixelRatio();
    const int x = area.left() - int(std::floor(offset_));
    for (const int left : {x, x + text_width() + GAP}) {
        const QRect place = QRect(QPoint(left, area.top()), picture.deviceIndependentSize().toSize()) & shown;
        if (place.isEmpty())
            continue;
        const QPoint from = place.topLeft() - QPoint(left, area.top());
        painter.drawPixmap(place, picture, QRectF(QPointF(from) * ratio, QSizeF(place.size()) * ratio));
    }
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
