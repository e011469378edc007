#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace vellora {

class Dialogs;

// An editable, reorderable list of distinct, non-empty texts (the title-suffix and the genre
// lists): add, edit (also in place), delete, move, with an optional upper limit on the count.
class TextListSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // Everything that differs between the lists, texts already in the current language.
    struct Texts
    {
        QString window_title;
        QSize minimum_size;
        QString explanation;
        std::function<QString(int)> count_text;
        QString prompt_label;
        QString add_title, edit_title;
        QString empty_input_title, empty_input_text;
        QString registered_title, registered_text;
        QString empty_list_title, empty_list_text;
        QString limit_title, limit_text;
        int limit = 0; // 0: no limit
    };

    // `items` must already be normalised.
    TextListSettingsDialog(const Texts &texts, const QStringList &items, Dialogs &dialogs, QWidget *parent);

    // Every item's text, trimmed, in list order.
    QStringList items() const;

    struct Widgets
    {
        QListWidget *list;
        QPushButton *add, *edit, *remove, *move_up, *move_down, *save, *cancel;
        QLabel *count;
    };
    const Widgets &widgets() const { return w_; }

    void add_item();
    void edit_item();
    void delete_item();
    void move_item(int offset);
    void try_accept();

private:
    void refresh_controls();
    std::optional<QString> prompt(const QString &title, const QString &text);
    bool is_registered(const QString &text, int except_row) const;
    void append_item(const QString &text);

    Texts texts_;
    Dialogs &dialogs_;
    Widgets w_{};
};

} // namespace vellora
