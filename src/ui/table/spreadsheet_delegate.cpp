/*
 * Draws and edits the cells of the playlist table. Two columns, found by their model key, get
 * custom painting and no editor: the lyrics column shows link text, and the rating column shows
 * five star slots. The genre column gets a completion line edit, and rows flagged missing are
 * greyed and set in italics in every column. As the event filter on its editors, the delegate
 * turns Ctrl+Enter, undo and completion keys into signals that SpreadsheetTableView connects to
 * its fill, undo and edit-group handling.
 */
#include "ui/table/spreadsheet_delegate.h"

#include "core/playlist_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStringListModel>

namespace vellora {

using namespace Qt::StringLiterals;

QString column_key_of(const QModelIndex &index)
{
    // Only a PlaylistModel has column keys; any other model gives an empty key, and with it the
    // default painting and editors.
    const auto *model = qobject_cast<const PlaylistModel *>(index.model());
    return model ? model->column_key(index.column()) : QString();
}

SpreadsheetDelegate::SpreadsheetDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

void SpreadsheetDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(MISSING_ROLE).toBool())
        return;
    // The text half see-through, so halfway to whatever lies behind it (a theme's field may itself be
    // translucent over the background picture): readable, and plainly not like the others.
    QColor grey = option->palette.color(QPalette::Text);
    // Halves whatever alpha the colour already has: opaque text becomes 0.5, and 0.8 becomes 0.4.
    grey.setAlphaF(grey.alphaF() * 0.5f);
    option->palette.setColor(QPalette::Text, grey);
    option->font.setItalic(true);
}

void SpreadsheetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const QString key = column_key_of(index);
    if (key != u"unsycedlyrics" && key != RATING_WMP_KEY) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // The style draws the background, selection and focus with the text cleared, and the text is
    // then drawn by hand.
    item.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    if (key == u"unsycedlyrics") {
        QFont font = option.font;
        font.setUnderline(true);
        painter->setFont(font);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Link));
        painter->drawText(option.rect.adjusted(8, 1, -5, -1), Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
        bool ok = false;
        // A value that is not an integer gives 0 stars; 7 is shown as 5 stars and -1 as 0.
        const int rating = std::clamp(index.data(Qt::EditRole).toInt(&ok), 0, 5);
        const int stars = ok ? rating : 0;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect area = option.rect.adjusted(3, 1, -3, -1);
        for (int k = 0; k < 5; ++k) {
            // Integer division spreads the spare pixels over the slots: a 102-pixel area gives
            // slot edges at 0, 20, 40, 61, 81 and 102, and max(1, ...) keeps each slot at least
            // one pixel wide.
            const int left = area.left() + area.width() * k / 5;
            const int right = area.left() + area.width() * (k + 1) / 5;
            const QRect slot(left, area.top(), std::max(1, right - left), area.height());
            painter->drawText(slot, Qt::AlignCenter, k < stars ? u"★"_s : u"☆"_s);
        }
    }
    painter->restore();
}

QWidget *SpreadsheetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    const QString key = column_key_of(index);
    // Returning no editor keeps these cells from being edited as text; the view handles rating
    // clicks and lyrics clicks itself.
    if (key == u"unsycedlyrics" || key == RATING_WMP_KEY)
        return nullptr;
    QWidget *editor = nullptr;
    if (key == u"genre") {
        auto *line = new GenreCompletionLineEdit(parent);
        line->setFrame(false);
        line->set_suggestions(genre_suggestions_);
        // Picking a suggestion writes it into the model and closes the editor at once; const_cast
        // is needed because createEditor is const while emitting signals is not.
        connect(line, &GenreCompletionLineEdit::completionChosen, line, [this, line] {
            auto *self = const_cast<SpreadsheetDelegate *>(this);
            Q_EMIT self->commitData(line);
            Q_EMIT self->closeEditor(line, QAbstractItemDelegate::NoHint);
        });
        editor = line;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setObjectName(u"tableCellEditor"_s);
        // WA_StyledBackground lets a style sheet paint the editor's background, and the object
        // name lets a style sheet select it.
        line->setAttribute(Qt::WA_StyledBackground, true);
    }
    // Emitted for every editor created, so the view can record the selection before the edit goes
    // on.
    Q_EMIT const_cast<SpreadsheetDelegate *>(this)->editorCreated();
    return editor;
}

bool SpreadsheetDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(object);
    if (!editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    // Enter with the completion popup open takes a suggestion; choosing it commits and closes.
    if (auto *genre = qobject_cast<GenreCompletionLineEdit *>(editor); enter && !ctrl && genre) {
        // When the line edit takes no completion, Enter falls through to the checks below and to
        // the default handling.
        if (genre->accept_completion())
            return true;
    }
    if (key->matches(QKeySequence::Undo)) {
        // The typed text is written before the editor closes and undo is requested, so the undo
        // acts on a model that already holds it.
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
        Q_EMIT undoRequested();
        return true;
    }
    if (enter && ctrl) {
        // The group starts before commitData, so the edited cell and the fill of the rest of the
        // selection fall in one edit group; the text is taken before the editor is closed.
        Q_EMIT editGroupStarted();
        const QString text = editor->text();
        Q_EMIT commitData(editor);
        Q_EMIT fillSelectionRequested(text);
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
        Q_EMIT editGroupFinished();
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace vellora
