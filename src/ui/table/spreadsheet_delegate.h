#pragma once

#include "ui/tagging/genre_completion_line_edit.h"

#include <QStyledItemDelegate>

namespace vellora {

// Paints star ratings and lyrics links, makes the cell editors (genre completion in the genre
// column, none for ratings and lyrics) and handles the editor's fill, undo and completion keys.
class SpreadsheetDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SpreadsheetDelegate(QObject *parent = nullptr);

    void set_genre_suggestions(const QStringList &suggestions) { genre_suggestions_ = suggestions; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

Q_SIGNALS:
    void editorCreated();
    void fillSelectionRequested(const QString &text);
    void editGroupStarted();
    void editGroupFinished();
    void undoRequested();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    // Rows whose file is missing are drawn greyed out, in italics.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QStringList genre_suggestions_;
};

// The model key of an index's column, through the view's model.
QString column_key_of(const QModelIndex &index);

} // namespace vellora
