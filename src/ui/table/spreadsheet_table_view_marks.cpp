// What the track table paints over its cells: the mark of rows with unsaved edits in Edit Mode,
// and how to begin when the playlist is empty.
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "ui/table/spreadsheet_table_view.h"

#include <QHelpEvent>
#include <QKeySequence>
#include <QPainter>
#include <QToolTip>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Width in pixels of the solid strip painted at the left edge of each unsaved row.
constexpr int MARK_WIDTH = 4;
// Alpha, out of 255, of the band laid over an unsaved row's whole width; at 40 the cells' text and
// the selection still show through it.
constexpr int ROW_TINT_ALPHA = 40;

// Tooltip text for any cell of an unsaved row; viewportEvent puts it before the cell's own
// tooltip.
QString unsaved_text()
{
    return vellora::tr(
        "Unsaved changes: Finish Editing or Save Tags writes them into the file.",
        "未保存の変更があります。「編集を終了」または「タグを保存」でファイルへ書き込みます。");
}

} // namespace

// Only stores the colours; the repaint request makes the marks and the placeholder take them at
// once rather than at the next unrelated paint.
void SpreadsheetTableView::set_theme_colours(const QColor &unsaved_mark, const QColor &muted_text)
{
    unsaved_mark_colour_ = unsaved_mark;
    muted_text_colour_ = muted_text;
    viewport()->update();
}

// Reads the model's dirty rows on each call, and paintEvent calls it once per row in view. Outside
// Edit Mode it is false even for a dirty row, and it is false when playlist_model() gives null.
bool SpreadsheetTableView::shows_unsaved_mark(int row) const
{
    const PlaylistModel *model = playlist_model();
    return editing_enabled_ && model && model->dirty_rows().contains(row);
}

// Empty list without a model or with any row, which paintEvent takes as "draw the marks instead".
// In Edit Mode there are two lines, the title and the step out of Edit Mode; otherwise three: the
// title, dropping or the add button, and the two shortcuts.
QStringList SpreadsheetTableView::placeholder_lines() const
{
    if (!model() || model()->rowCount() > 0)
        return {};
    const QString title = vellora::tr("This playlist is empty.", "このプレイリストは空です。");
    if (editing_enabled_)
        return {title, vellora::tr("Finish Editing to add music.",
                                   "音楽を追加するには「編集を終了」を押してください。")};
    // NativeText writes each shortcut in the platform's own notation, so the Ctrl modifier shows
    // under the name the system uses for it.
    const QString files = QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText);
    const QString folder = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O).toString(QKeySequence::NativeText);
    return {
        title,
        vellora::tr("Drop music files or folders here, or click “＋ Add Music”.",
                    "音楽ファイルやフォルダーをここへドロップするか、「＋ 音楽を追加」を押してください。"),
        vellora::tr("%1 adds files, %2 adds a folder.", "%1 でファイル、%2 でフォルダーを追加できます。")
            .arg(files, folder)};
}

// The cells are painted first, so the placeholder and the marks lie over them.
void SpreadsheetTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    QPainter painter(viewport());

    // An empty table gets only the placeholder and returns early; with no rows there are no marks
    // to draw.
    if (const QStringList lines = placeholder_lines(); !lines.isEmpty()) {
        const QRect area = viewport()->rect().adjusted(24, 24, -24, -24);
        QFont heading = font();
        heading.setPointSizeF(heading.pointSizeF() * 1.3);
        heading.setWeight(QFont::DemiBold);
        const QFontMetrics heading_metrics(heading);
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        const QString body = lines.mid(1).join(u'\n');
        const int heading_height = heading_metrics.boundingRect(area, flags, lines.first()).height();
        const int body_height = fontMetrics().boundingRect(area, flags, body).height();
        // Centres heading, a 10 px gap and body as one block. Example: area height 400, heading
        // 30, body 50 gives y = top + (400 − 30 − 10 − 50) / 2 = top + 155. Text taller than the
        // area gives a negative offset, which max clamps so the text starts at the top.
        int y = area.top() + std::max(0, (area.height() - heading_height - 10 - body_height) / 2);
        painter.setPen(muted_text_colour_);
        painter.setFont(heading);
        painter.drawText(QRect(area.left(), y, area.width(), heading_height), flags, lines.first());
        y += heading_height + 10;
        painter.setFont(font());
        painter.drawText(QRect(area.left(), y, area.width(), body_height), flags, body);
        return;
    }

    // Nothing to mark: no Edit Mode, no playlist model, or no dirty row at all.
    if (!editing_enabled_ || !playlist_model() || playlist_model()->dirty_rows().isEmpty())
        return;
    // rowAt gives −1 where no row is. When the rows end above the viewport's bottom edge, `last`
    // falls back to the final row, so every row in view is visited.
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = model()->rowCount() - 1;
    QColor tint = unsaved_mark_colour_;
    tint.setAlpha(ROW_TINT_ALPHA);
    // A row hidden by a filter has height 0, so its band paints nothing even when it is dirty.
    for (int row = first; row <= last; ++row) {
        if (!shows_unsaved_mark(row))
            continue;
        // The band spans the viewport's full width, not just the width of the cells.
        const QRect band(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
        painter.fillRect(band, tint);
        painter.fillRect(QRect(band.topLeft(), QSize(MARK_WIDTH, band.height())), unsaved_mark_colour_);
    }
}

bool SpreadsheetTableView::viewportEvent(QEvent *event)
{
    // Over an unsaved row the explanation comes first and the cell's own tooltip follows after a
    // blank line. Returning true stops the base class from showing the bare cell tooltip. Every
    // other event or row goes to the base class.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && shows_unsaved_mark(index.row())) {
            const QString own = index.data(Qt::ToolTipRole).toString();
            QToolTip::showText(help->globalPos(),
                               own.isEmpty() ? unsaved_text() : unsaved_text() + u"\n\n"_s + own, viewport(),
                               visualRect(index));
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

void SpreadsheetTableView::dataChanged(const QModelIndex &top_left, const QModelIndex &bottom_right,
                                       const QList<int> &roles)
{
    // The base class repaints only the changed cells, but the tint and the strip cover the whole
    // row, so the full viewport is repainted.
    QTableView::dataChanged(top_left, bottom_right, roles);
    // A changed cell marks its whole row as unsaved.
    if (editing_enabled_)
        viewport()->update();
}

} // namespace vellora
