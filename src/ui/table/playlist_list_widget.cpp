/*
 * Lets the playlist list take drops of table rows. A drag must carry the internal MIME format; the
 * row under the pointer is kept in drop_row_ and painted as a highlight, and a drop on a named
 * item emits tracksDropped with the decoded row numbers. The widget never starts drags itself and
 * offers only the copy action.
 */
#include "ui/table/playlist_list_widget.h"

#include "core/playlist_model.h"
#include "json/bounded_json.h"

#include <QDragMoveEvent>
#include <QMimeData>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <set>

namespace vellora {

PlaylistListWidget::PlaylistListWidget(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setDragEnabled(false);
    // Qt's own drop indicator is off because paintEvent draws the highlight.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
}

QList<int> PlaylistListWidget::decode_rows(const QByteArray &payload)
{
    const auto rows = parse_bounded_json<nlohmann::json>(payload.toStdString());
    std::set<int> distinct;
    if (rows.is_array()) {
        for (const auto &row : rows) {
            if (row.is_number()) {
                const double value = row.get<double>();
                // Numbers are truncated to int, so 3.7 gives 3; numbers below 0 or above 2e9 are
                // skipped.
                if (value >= 0 && value <= 2e9)
                    distinct.insert(int(value));
            } else if (row.is_string()) {
                bool ok = false;
                // Strings are trimmed before parsing: " 12 " gives 12, while "abc" fails and is
                // skipped.
                const int value = QString::fromStdString(row.get<std::string>()).trimmed().toInt(&ok);
                if (ok && value >= 0)
                    distinct.insert(value);
            } else {
                // Any other element, such as null, a bool or an object, rejects the whole payload.
                return {};
            }
        }
    }
    // The set sorts the rows and drops repeats: [3, "1", 3] gives 1, 3. A payload that is not an
    // array gives an empty list.
    return QList<int>(distinct.begin(), distinct.end());
}

void PlaylistListWidget::set_drop_row(int row)
{
    // Repaints only when the row changes, since drag moves arrive for every pointer movement.
    if (row != drop_row_) {
        drop_row_ = row;
        viewport()->update();
    }
}

void PlaylistListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(INTERNAL_MIME)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PlaylistListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    QListWidgetItem *item = itemAt(event->position().toPoint());
    if (event->mimeData()->hasFormat(INTERNAL_MIME) && item) {
        set_drop_row(row(item));
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        set_drop_row(-1);
        event->ignore();
    }
}

void PlaylistListWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    set_drop_row(-1);
    QListWidget::dragLeaveEvent(event);
}

void PlaylistListWidget::dropEvent(QDropEvent *event)
{
    const QList<int> rows = event->mimeData()->hasFormat(INTERNAL_MIME)
                                ? decode_rows(event->mimeData()->data(INTERNAL_MIME))
                                : QList<int>();
    set_drop_row(-1);
    QListWidgetItem *item = itemAt(event->position().toPoint());
    const QString name = item ? item->data(Qt::UserRole).toString() : QString();
    // A drop is refused when it lands outside any item, carries no usable rows, or hits an item
    // with no playlist name in Qt::UserRole.
    if (!item || rows.isEmpty() || name.isEmpty()) {
        event->ignore();
        return;
    }
    Q_EMIT tracksDropped(name, rows);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PlaylistListWidget::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    // drop_row_ may name a row that has no item, so item() is checked before painting.
    if (drop_row_ < 0 || !item(drop_row_))
        return;
    QPainter painter(viewport());
    const QRect area = visualItemRect(item(drop_row_)).adjusted(1, 1, -2, -2);
    QColor fill = palette().color(QPalette::Highlight);
    // An alpha of 55 out of 255 keeps the item's text visible under the fill; the rectangle is
    // inset so the 2-pixel frame stays inside the item.
    fill.setAlpha(55);
    painter.fillRect(area, fill);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(area);
}

} // namespace vellora
