#pragma once

#include <QObject>
#include <QString>

namespace vellora {

class MainWindow;

// M3U files from the window: importing one as a new playlist (saying what it skipped and why) and
// exporting the active playlist (saying which tracks an M3U cannot list).
class PlaylistFiles : public QObject
{
    Q_OBJECT

public:
    explicit PlaylistFiles(MainWindow &window);

    void import_m3u();
    // Reads the file into a new playlist and opens it; returns its name, empty on failure.
    QString import_m3u_file(const QString &path);
    void export_m3u();
    bool export_m3u_file(const QString &chosen, const QString &selected_filter);

private:
    MainWindow &window_;
};

} // namespace vellora
