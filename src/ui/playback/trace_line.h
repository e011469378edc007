#pragma once

#include <QColor>
#include <QPolygonF>

class QImage;

namespace vellora {

// Draws the seek bar's trace: an antialiased open polyline `width` pixels wide whose points run
// from left to right, with square caps at its two ends and bevelled joins, as QPainter strokes it.
// Each pixel's coverage is the area of the line over it (sampled at eight places across each pixel
// column), and a covered pixel takes `color` times its coverage, replacing what the image held
// (the image is ARGB32 premultiplied, in device pixels; the points are in device pixels too).
// Qt's own stroker reaches the same picture through a general path rasteriser at several times
// the cost, which the trace pays fifteen times a second.
void draw_trace_line(QImage &image, const QPolygonF &line, double width, const QColor &color);

} // namespace vellora
