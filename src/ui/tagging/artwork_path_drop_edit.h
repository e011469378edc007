#pragma once

#include <QLineEdit>

class QAction;

namespace vellora {

// The image path field of the bulk-edit dialog: read-only, cleared by its button, and filled by
// dropping a JPEG or PNG file on it (in every mode).
class ArtworkPathDropEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ArtworkPathDropEdit(QWidget *parent = nullptr);

    QAction *clear_action() const { return clear_action_; }

Q_SIGNALS:
    void imageDropped(const QString &path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // A read-only line edit disables Qt's own clear button, so the field carries its own.
    QAction *clear_action_;
};

} // namespace vellora
