#pragma once

#include <QObject>
#include <QString>

namespace vellora {

class MainWindow;

// Applying an update package from the window: the package chosen, verified and described in a
// question, the installer started and the window closed. Every failure is shown and leaves the
// window open.
class UpdateFlow : public QObject
{
    Q_OBJECT

public:
    explicit UpdateFlow(MainWindow &window);

    void apply_update_package();
    // Verifies, asks, starts the installer and closes; false when any step stopped it.
    bool apply_update_package_file(const QString &path);

private:
    MainWindow &window_;
};

} // namespace vellora
