#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPoint>

class QPainter;
class QPaintEvent;
class QRect;
class QWidget;

namespace vellora {

// Lets a see-through widget that changes often repaint on its own. Qt repaints a see-through widget
// by first repainting everything behind it (the window's canvas, the splitter, the panels and the
// scroll areas, each through the style sheet), which costs many times the widget's own painting.
// For the widget's frequent changes, repaint() keeps a copy of what lies behind the widget and
// repaints the widget alone, opaquely, over that copy. Every other repaint of the widget (a window
// repaint, a move, a new theme or background) goes the ordinary way and drops the copy, and a copy
// older than MAX_AGE_MS is taken again, so a change behind the widget shows at once or, where it
// coincides with one of these repaints, within that time.
class Backdrop
{
public:
    static constexpr int MAX_AGE_MS = 1000;

    // How the widget's paintEvent is to paint.
    enum class Pass {
        Ordinary, // what lies behind is already painted: paint everything as usual
        OverCopy, // the copy is painted under the event's region: paint everything but what lies behind
        Copying,  // the copy is being taken: paint only what belongs behind the changing content
    };

    explicit Backdrop(QWidget &widget);

    // Repaints `area` (widget coordinates) now, over the copy; takes the copy first when there is
    // none. Falls back to an ordinary update() when the widget cannot be repainted now.
    void repaint(const QRect &area);

    // Called first in the widget's paintEvent with its painter.
    Pass begin_paint(QPainter &painter, const QPaintEvent &event);

    // Whether a copy is held (for tests).
    bool has_copy() const { return !copy_.isNull(); }

private:
    bool copy_is_current() const;
    void take_copy();

    QWidget &widget_;
    QPixmap copy_;
    QPoint copy_origin_; // the widget's place in its window when the copy was taken
    QElapsedTimer copy_age_;
    bool copying_ = false;
    bool repainting_ = false;
};

} // namespace vellora
