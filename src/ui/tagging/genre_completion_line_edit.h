#pragma once

#include <QLineEdit>
#include <QStringList>

namespace vellora {

// A line edit that completes genres from a suggestion list: case-insensitive, by prefix, in a
// popup without wrap-around. A click shows the whole list. Enter while the popup is open takes
// the highlighted suggestion, or the first one when none is highlighted, so a half-typed word
// never stands in for the genre the list offered. Used by the table's genre cells and the
// bulk-edit dialog.
class GenreCompletionLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit GenreCompletionLineEdit(QWidget *parent = nullptr);

    // Replaces the completer by one over the suggestions.
    void set_suggestions(const QStringList &suggestions, int max_visible_items = 7);
    void show_all_completions();
    // With the popup open: puts the highlighted (or first) suggestion into the field, hides the
    // popup and emits completionChosen. False when the popup is closed or offers nothing.
    bool accept_completion();

Q_SIGNALS:
    // A suggestion was put into the field by a click in the popup or by Enter.
    void completionChosen(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace vellora
