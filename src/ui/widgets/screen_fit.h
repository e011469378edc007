#pragma once

#include <QObject>

class QWidget;

namespace vellora {

// Keeps every window and dialog of the application inside its screen's available area (the
// screen without task bars and docks) as it is shown: a size or minimum size designed for a large
// screen is reduced to what the screen offers, leaving room for the title bar and frame, and a
// window that would reach past an edge is moved inside. Maximised and full-screen windows are the
// window system's to place.
class ScreenFit : public QObject
{
public:
    // Installs the filter on the application once; later calls do nothing.
    static void install();

    // Fits one window now (what the filter does when it is shown).
    static void fit(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace vellora
