#pragma once

#include "core/tag_schema.h"

#include <QDialog>
#include <QStringList>

#include <optional>

#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vellora {

class Dialogs;

// Chooses the tag columns of the table (which, in which order, under which Japanese heading)
// and which of them the bulk-edit dialog offers.
class TagColumnSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    TagColumnSettingsDialog(const std::vector<TagColumn> &columns, Dialogs &dialogs,
                            QWidget *parent = nullptr, const QStringList &bulk_keys = {});

    // The configured entries in list order (Japanese names as typed).
    std::vector<TagColumn> columns() const;
    // The ticked bulk-edit keys, normalised against columns().
    QStringList bulk_tag_keys() const;

    struct Widgets
    {
        QLineEdit *filter, *japanese_name;
        QListWidget *available, *configured, *bulk;
        QPushButton *add, *remove, *move_up, *move_down, *restore, *save, *cancel;
    };
    const Widgets &widgets() const { return w_; }

    void add_current();
    void remove_current();
    void move_current(int offset);
    void restore_defaults();
    void try_accept();

private:
    QListWidgetItem *make_configured_item(const TagColumn &column) const;
    void fill_configured(const std::vector<TagColumn> &columns);
    void refresh_available();
    void rebuild_bulk_list(const std::optional<QStringList> &ticked = std::nullopt);
    void current_configured_changed();
    void japanese_name_edited(const QString &text);
    void update_controls();

    Dialogs &dialogs_;
    Widgets w_{};
};

} // namespace vellora
