/*
 * A read-only path field that accepts a drag only when ArtworkDropLabel::image_path_from_mime
 * finds an image file in it, shows that file's path on drop and emits imageDropped. The same
 * lookup runs on enter, on every move and again on drop, so the cursor and the final result agree.
 * A trailing clear action empties the field and is shown only while the field holds text.
 */
#include "ui/tagging/artwork_path_drop_edit.h"

#include "core/i18n.h"
#include "ui/tagging/artwork_drop_label.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QStyle>

namespace vellora {

ArtworkPathDropEdit::ArtworkPathDropEdit(QWidget *parent) : QLineEdit(parent)
{
    // Read-only, so the text changes only through a drop, the clear action or the owner's setText.
    setReadOnly(true);
    setAcceptDrops(true);
    clear_action_ =
        addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    clear_action_->setText(vellora::tr("Clear", "クリア"));
    // Hidden at first because the field starts empty; the textChanged connection below keeps it in
    // step, including after clear().
    clear_action_->setVisible(false);
    connect(clear_action_, &QAction::triggered, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString &text) { clear_action_->setVisible(!text.isEmpty()); });
}

void ArtworkPathDropEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (ArtworkDropLabel::image_path_from_mime(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

// Checked on every move as well, so a drag refused on enter stays refused.
void ArtworkPathDropEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (ArtworkDropLabel::image_path_from_mime(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void ArtworkPathDropEdit::dropEvent(QDropEvent *event)
{
    const QString path = ArtworkDropLabel::image_path_from_mime(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    // The text is set before the signal, so handlers of imageDropped already read the new path
    // from the field.
    setText(path);
    event->acceptProposedAction();
    Q_EMIT imageDropped(path);
}

} // namespace vellora
