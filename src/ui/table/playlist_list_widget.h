#pragma once

#include <QListWidget>

namespace vellora {

// The playlists of the left panel. Accepts only drags of table rows (which copy tracks into the
// playlist dropped on) and draws its own highlight on the item under the drag.
class PlaylistListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit PlaylistListWidget(QWidget *parent = nullptr);
    int drop_row() const { return drop_row_; }

    // The row numbers of a drag payload: a JSON array, negatives dropped, each once, ascending.
    static QList<int> decode_rows(const QByteArray &payload);

Q_SIGNALS:
    void tracksDropped(const QString &playlist_name, const QList<int> &rows);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void set_drop_row(int row);
    int drop_row_ = -1;
};

} // namespace vellora
