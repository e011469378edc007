#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace vellora {

class MainWindow;

// Embedding an image into the files of the chosen rows (from the menu, a drop on the artwork view
// or the bulk-edit dialog) and removing every embedded picture from them. Both write the files at
// once, outside the edit history, and report every file that failed.
class ArtworkActions : public QObject
{
    Q_OBJECT

public:
    explicit ArtworkActions(MainWindow &window);

    void set_selected_artwork();
    void embed_dropped_artwork(const QString &path);
    // Embeds the image into the rows' files at once; returns the number of files written.
    int apply_artwork_to_rows(const QString &image_path, const QList<int> &rows);
    void remove_selected_artwork();

private:
    QList<int> _artwork_target_rows() const;

    MainWindow &window_;
};

} // namespace vellora
