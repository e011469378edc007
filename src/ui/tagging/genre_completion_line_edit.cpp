#include "ui/tagging/genre_completion_line_edit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

namespace vellora {

GenreCompletionLineEdit::GenreCompletionLineEdit(QWidget *parent) : QLineEdit(parent)
{
}

void GenreCompletionLineEdit::set_suggestions(const QStringList &suggestions, int max_visible_items)
{
    if (QCompleter *old = completer())
        old->deleteLater();
    auto *completer = new QCompleter(suggestions, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setWrapAround(false);
    completer->setMaxVisibleItems(max_visible_items);
    setCompleter(completer);
    connect(completer, qOverload<const QString &>(&QCompleter::activated), this, [this](const QString &text) {
        setText(text);
        Q_EMIT completionChosen(text);
    });
}

void GenreCompletionLineEdit::show_all_completions()
{
    QCompleter *completer = this->completer();
    if (!completer)
        return;
    completer->setCompletionPrefix(QString());
    if (completer->completionCount() > 0) {
        completer->setCurrentRow(0);
        completer->complete();
    }
}

bool GenreCompletionLineEdit::accept_completion()
{
    QCompleter *completer = this->completer();
    QAbstractItemView *popup = completer ? completer->popup() : nullptr;
    if (!popup || !popup->isVisible())
        return false;
    QString text;
    if (const QModelIndex current = popup->currentIndex(); current.isValid())
        text = current.data().toString();
    else if (completer->completionCount() > 0 && completer->setCurrentRow(0))
        text = completer->currentCompletion();
    popup->hide();
    if (text.isEmpty())
        return false;
    setText(text);
    Q_EMIT completionChosen(text);
    return true;
}

void GenreCompletionLineEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    QTimer::singleShot(0, this, &GenreCompletionLineEdit::show_all_completions);
}

void GenreCompletionLineEdit::keyPressEvent(QKeyEvent *event)
{
    // While the popup is open the completer hands keys to the field directly, bypassing any event
    // filter on it, so Enter is decided here.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ControlModifier) && accept_completion()) {
        event->accept();
        return;
    }
    // Ctrl+Enter means the same with the popup open as without it (a table cell fills the
    // selection with the typed text): close the popup, then let the key go the usual way, through
    // the event filters the completer passed by.
    QAbstractItemView *popup = completer() ? completer()->popup() : nullptr;
    if (enter && popup && popup->isVisible()) {
        popup->hide();
        QKeyEvent again(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                        ushort(event->count()));
        QCoreApplication::sendEvent(this, &again);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace vellora
