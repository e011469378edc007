#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>

#include <functional>

class QLabel;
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
// repaint, a move, a new theme or background) goes the ordinary way and drops the copy, and the
// repaints already asked for are done before the widget's own, so a change behind the widget is
// never hidden by the copy.
class Backdrop
{
public:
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
    // Makes `change` (which updates the widget, a label's setText say) and repaints the whole
    // widget the same way.
    void change(const std::function<void()> &change);

    // Called first in the widget's paintEvent with its painter.
    Pass begin_paint(QPainter &painter, const QPaintEvent &event);

    // Whether a copy is held (for tests).
    bool has_copy() const { return !copy_.isNull(); }

private:
    bool can_repaint_now() const;
    bool copy_is_current() const;
    void take_copy();
    void repaint_alone(const QRect &area, const std::function<void()> &change);

    QWidget &widget_;
    QPixmap copy_;
    QPoint copy_origin_; // the widget's place in its window when the copy was taken
    bool copying_ = false;
    bool repainting_ = false;
};

// A Backdrop for a widget of Qt's own classes, whose paintEvent cannot call begin_paint: it paints
// the copy from an event filter on the widget, whose child it is.
class BackdropFilter : public QObject
{
    Q_OBJECT

public:
    explicit BackdropFilter(QWidget &widget);
    Backdrop &backdrop() { return backdrop_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Backdrop backdrop_;
};

// Sets a label's text. With a BackdropFilter on the label, a new text repaints the label alone.
void set_label_text(QLabel &label, const QString &text);

} // namespace vellora
