#include "ui/playback/seek_slider.h"

#include "core/settings_keys.h"
#include "ui/playback/trace_line.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace vellora {

SeekSlider::SeekSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setMinimumHeight(MINIMUM_HEIGHT);
}

void SeekSlider::set_visualizer_mode(const QString &mode)
{
    _visualizer_mode = normalize_visualizer_mode(mode);
    if (_visualizer_mode == u"off")
        _visualizer_values.clear();
    _trace_drawn = false;
    update();
}

void SeekSlider::set_visualizer_active(bool active)
{
    _visualizer_active = active;
    if (!active)
        _visualizer_values.clear();
    _trace_drawn = false;
    update();
}

void SeekSlider::set_visualizer_values(std::vector<double> values)
{
    _visualizer_values = std::move(values);
    _trace_drawn = false;
    _backdrop.repaint(rect());
}

void SeekSlider::set_visualizer_color(const QString &color)
{
    const QColor parsed = QColor::fromString(color);
    if (!parsed.isValid())
        return;
    _visualizer_color = parsed;
    _trace_drawn = false;
    update();
}

bool SeekSlider::trace_visible() const
{
    return _visualizer_active && _visualizer_mode != u"off" && !_visualizer_values.empty();
}

void SeekSlider::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        if (_backdrop.begin_paint(painter, *event) == Backdrop::Pass::Copying)
            return;
    }
    _drawn_value = value();
    // The trace first, so that the groove and the handle lie on top of it.
    if (trace_visible() && width() > 8)
        paint_trace();
    paint_slider();
}

void SeekSlider::paint_slider()
{
    // The groove and the handle, as QSlider has the style draw them. The trace changes fifteen
    // times a second under a groove and handle that stay as they were, so while a trace is drawn
    // the style's drawing is kept in a picture and laid again until anything it depends on
    // changes (a handle move draws it anew, and lays it only where the handle was and is).
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    if (!trace_visible()) {
        // Without a trace the slider repaints only for the handle, which draws anew anyway.
        _slider_picture = QPixmap();
        QPainter painter(this);
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const SliderLook look{size(),
                          ratio,
                          handle_rect(option.sliderPosition),
                          option.state,
                          option.subControls,
                          option.activeSubControls,
                          option.palette.cacheKey(),
                          style()};
    if (_slider_picture.isNull() || !(look == _slider_look)) {
        _slider_picture = QPixmap((QSizeF(size()) * ratio).toSize());
        _slider_picture.setDevicePixelRatio(ratio);
        _slider_picture.fill(Qt::transparent);
        QPainter painter(&_slider_picture);
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
        _slider_look = look;
    }
    QPainter(this).drawPixmap(0, 0, _slider_picture);
}

void SeekSlider::changeEvent(QEvent *event)
{
    // A new style sheet can change the look with the same palette.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
        _slider_picture = QPixmap();
        _handle_start = QRect();
    }
    QSlider::changeEvent(event);
}

QRect SeekSlider::handle_rect(int value) const
{
    // The style places the handle along its span by QStyle::sliderPositionFromValue; the span and
    // the handle's rectangle at its start are asked of the style once per size and range, since
    // asking it at every position report costs more than the rest of the report.
    const HandleTrack track{size(), minimum(), maximum(), invertedAppearance(), layoutDirection(), style()};
    if (!(track == _handle_track) || _handle_start.isNull()) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.sliderPosition = option.sliderValue = minimum();
        const QRect at_minimum =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        option.sliderPosition = option.sliderValue = maximum();
        const QRect at_maximum =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        _handle_upside_down = option.upsideDown;
        _handle_start = at_minimum.left() <= at_maximum.left() ? at_minimum : at_maximum;
        _handle_span = std::abs(at_maximum.left() - at_minimum.left());
        _handle_track = track;
    }
    return _handle_start.translated(
        QStyle::sliderPositionFromValue(minimum(), maximum(), value, _handle_span, _handle_upside_down), 0);
}

void SeekSlider::sliderChange(SliderChange change)
{
    // Position reports come ten times a second; along a long track most of them leave the handle
    // where it was drawn. The others repaint the handle's old and new places alone.
    // While a trace is drawn, the whole slider repaints at each of its ticks, at most 65 ms
    // away: the handle moves with the next one.
    if (change == SliderValueChange && !isSliderDown()) {
        if (!trace_visible())
            repaint_handle();
        return;
    }
    _drawn_value = value();
    QSlider::sliderChange(change);
}

void SeekSlider::repaint_handle()
{
    const QRect from = handle_rect(_drawn_value), to = handle_rect(value());
    if (to == from)
        return;
    // Only the handle's old and new places change: the filled part of the groove ends under the
    // handle.
    const QRect area = from | to;
    _drawn_value = value();
    _backdrop.repaint(QRect(area.left() - HANDLE_MARGIN, 0, area.width() + 2 * HANDLE_MARGIN, height()));
}

void SeekSlider::paint_trace()
{
    // The line is drawn into an image of its own, then laid over the slider: a covered pixel takes
    // the line's colour times its coverage, which is the picture QPainter's antialiased stroke
    // gives, drawn by draw_trace_line at a fraction of the stroker's cost. The handle moves more
    // often than the values change, so the image is kept until the line changes.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (_trace_drawn && _trace_image.size() == pixels && _trace_image.devicePixelRatio() == ratio) {
        QPainter(this).drawImage(QPoint(0, 0), _trace_image);
        return;
    }
    if (_trace_image.size() != pixels)
        _trace_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _trace_image.setDevicePixelRatio(ratio);
    _trace_image.fill(Qt::transparent);
    QColor color = _visualizer_color;
    color.setAlpha(TRACE_ALPHA);
    const QRectF box = QRectF(rect()).adjusted(3, 4, -3, -4);
    const std::size_t count = _visualizer_values.size();
    const double step = box.width() / static_cast<double>(std::max<std::size_t>(1, count - 1));
    const bool spectrum = _visualizer_mode == u"spectrum";
    const double amplitude = std::max(1.0, (spectrum ? 0.72 : 0.43) * box.height());
    _trace_line.clear();
    _trace_line.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const double value = _visualizer_values[i];
        const double x = box.left() + step * static_cast<double>(i);
        const double y = spectrum ? box.bottom() - std::clamp(value, 0.0, 1.0) * amplitude
                                  : box.center().y() - std::clamp(value, -1.0, 1.0) * amplitude;
        _trace_line << QPointF(x, y) * ratio;
    }
    draw_trace_line(_trace_image, _trace_line, TRACE_WIDTH * ratio, color);
    _trace_drawn = true;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), _trace_image);
}

void SeekSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QPointF at = event->position();
    if (handle.contains(at.toPoint())) {
        QSlider::mousePressEvent(event);
        return;
    }
    int offset = 0, span = 0;
    if (orientation() == Qt::Horizontal) {
        span = groove.right() - handle.width() + 1 - groove.left();
        offset = static_cast<int>(std::lround(at.x())) - groove.left() - handle.width() / 2;
    } else {
        span = groove.bottom() - handle.height() + 1 - groove.top();
        offset = static_cast<int>(std::lround(at.y())) - groove.top() - handle.height() / 2;
    }
    const int value =
        QStyle::sliderValueFromPosition(minimum(), maximum(), offset, std::max(1, span), option.upsideDown);
    setValue(value);
    repaint_handle(); // a click moves the handle at once, trace or not
    Q_EMIT seekRequested(value);
    event->accept();
}

} // namespace vellora
