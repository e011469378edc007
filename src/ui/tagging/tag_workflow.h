#pragma once

#include "core/tag_schema.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace vellora {

class MainWindow;
class SettingsReader;

// The tag workflow's commands: bulk edit, auto-numbering, title suffixes, the title-suffix and
// genre lists, and the tag-column settings, with the lists and columns they work from. Each
// dialog lives in its own class; this opens it through the window's Dialogs and applies the answer
// to the window's model, settings and table.
class TagWorkflow : public QObject
{
    Q_OBJECT

public:
    explicit TagWorkflow(MainWindow &window);

    const QStringList &title_suffixes() const { return title_suffixes_; }
    bool title_suffix_insert_space() const { return title_suffix_insert_space_; }
    const QStringList &genre_suggestions() const { return genre_suggestions_; }
    const std::vector<TagColumn> &tag_columns() const { return tag_columns_; }
    const QStringList &bulk_tag_keys() const { return bulk_tag_keys_; }

    // Takes the stored lists and columns and hands them to the table and the model.
    void restore(const SettingsReader &stored);

    void open_bulk_edit_dialog();
    int select_all_tracks();
    // Applies the chosen fields (those among the bulk keys) to the rows as one edit, and embeds
    // the artwork at once when asked; returns the number of rows changed.
    int _apply_bulk_edit_values(const QList<int> &rows,
                                const std::vector<std::pair<QString, QVariant>> &values,
                                bool artwork_requested, const QString &artwork_path);
    void auto_number_tracks();
    void append_title_suffix();
    void configure_title_suffixes();
    void configure_genre_suggestions();
    void configure_tag_columns();

private:
    void _apply_genre_suggestions();

    MainWindow &window_;
    QStringList title_suffixes_;
    bool title_suffix_insert_space_ = false;
    QStringList genre_suggestions_;
    std::vector<TagColumn> tag_columns_;
    QStringList bulk_tag_keys_;
};

} // namespace vellora
