#include "ui/table/open_editor.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>

namespace vellora {

void commit_open_editor(QAbstractItemView &view)
{
    QWidget *editor = view.indexWidget(view.currentIndex());
    QAbstractItemDelegate *delegate = view.itemDelegateForIndex(view.currentIndex());
    if (!editor || !delegate)
        return;
    // The view listens to its delegate's requests: the value goes into the model, then the editor closes.
    Q_EMIT delegate->commitData(editor);
    Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace vellora
