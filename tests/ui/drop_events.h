#pragma once
// Drags and drops delivered to a widget as the platform's drag loop would deliver them.

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace vellora::test {

// Enters with the URLs and, when the widget accepts the drag, drops them. True when the drop
// was accepted.
inline bool drop_urls(QWidget *widget, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

inline bool drop_file(QWidget *widget, const QString &path)
{
    return drop_urls(widget, {QUrl::fromLocalFile(path)});
}

} // namespace vellora::test
