/*
 * Installs an application-wide event filter that fits each ordinary window or dialog to its screen
 * when it receives its Show event. First it lowers the window's minimum size and size to the
 * screen's available area minus the window frame. Then it moves the window so that the whole frame
 * lies inside that area. frame_of gives the real frame once the native window is visible and an
 * estimate before that, and is_fitted picks which widgets qualify. install only takes effect once
 * a QApplication exists.
 */
#include "ui/widgets/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace vellora {

namespace {

// The frame a window system draws around a window that is not shown yet (a title bar above,
// thin borders elsewhere); once the window is shown its real frame is known.
constexpr QMargins TYPICAL_FRAME(8, 38, 8, 8);

QMargins frame_of(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle(); handle && handle->isVisible()) {
        const QMargins margins = handle->frameMargins();
        if (!margins.isNull())
            return margins;
    }
    // A widget that is never put on screen has no frame at all, so its room is the whole available
    // area.
    return window->testAttribute(Qt::WA_DontShowOnScreen) ? QMargins() : TYPICAL_FRAME;
}

bool is_fitted(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    // Only top-level Window and Dialog types qualify; maximised, full-screen and minimised ones
    // are left where the window system puts them.
    return (type == Qt::Window || type == Qt::Dialog) &&
           !(widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

} // namespace

void ScreenFit::install()
{
    static bool installed = false;
    // Without an application, installed stays false so a later call can still install the filter.
    if (installed || !qApp)
        return;
    installed = true;
    // Parented to qApp, so the application owns and deletes the filter.
    qApp->installEventFilter(new ScreenFit(qApp));
}

void ScreenFit::fit(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen && window->parentWidget())
        screen = window->parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frame_of(window);
    // expandedTo keeps the room at least 1x1, even when the frame is larger than a tiny screen, so
    // the boundedTo calls below never produce an empty size.
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));

    // The minimum must come down first, or the resize below would be clamped back up to the old
    // minimum.
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));

    // The whole frame inside the available area.
    QRect outer =
        QRect(window->pos(), window->size())
            .marginsAdded(QMargins(0, 0, frame.left() + frame.right(), frame.top() + frame.bottom()));
    // The right and bottom edges are pulled in first, and then left and top are clamped, so the
    // top-left corner with the title bar stays reachable if the frame is still bigger than the
    // area. Example: available right 1919, outer right 2019 gives a move 100 px left.
    QPoint moved = outer.topLeft();
    if (outer.right() > available.right())
        moved.rx() -= outer.right() - available.right();
    if (outer.bottom() > available.bottom())
        moved.ry() -= outer.bottom() - available.bottom();
    moved.setX(std::max(moved.x(), available.left()));
    moved.setY(std::max(moved.y(), available.top()));
    if (moved != outer.topLeft())
        window->move(moved);
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (is_fitted(widget))
            fit(widget);
    }
    // The event always continues to its target; the filter only observes Show.
    return QObject::eventFilter(watched, event);
}

} // namespace vellora
