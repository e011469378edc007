#pragma once

#include "ui/dialogs.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vellora {

class ArtworkPathDropEdit;

// Sets chosen tag fields of the selected tracks to one value each, and optionally embeds one
// image. Only checked fields are applied; a checked field with empty text clears the tag.
// The lyrics field holds a text entered in the plain lyrics editor.
class BulkEditDialog : public QDialog
{
    Q_OBJECT

public:
    BulkEditDialog(const BulkEditRequest &request, Dialogs &dialogs, QWidget *parent = nullptr);

    void set_selected_count(int count);
    // Each checked key with its value: the star count (int) for "rating wmp", the entered lyrics
    // for "unsycedlyrics", the text as typed for every other key.
    std::vector<std::pair<QString, QVariant>> metadata_values() const;
    bool artwork_requested() const;
    QString artwork_path() const;

    // One row of the form.
    struct Field
    {
        QString key;
        QCheckBox *check;
        QWidget *editor; // a QComboBox for the rating, a push button for the lyrics, a line edit otherwise
    };
    const std::vector<Field> &fields() const { return fields_; }
    const Field *field(const QString &key) const;
    QCheckBox *artwork_check() const { return artwork_check_; }
    ArtworkPathDropEdit *artwork_edit() const { return artwork_edit_; }
    QPushButton *browse_button() const { return browse_button_; }
    QPushButton *select_all_button() const { return select_all_button_; }
    QPushButton *apply_button() const { return apply_button_; }
    QLabel *count_label() const { return count_label_; }

    // Runs the acceptance checks and accepts when they pass.
    void try_accept();
    // Opens the plain lyrics editor over the held lyrics text.
    void edit_lyrics();
    const QString &lyrics_text() const { return lyrics_text_; }

Q_SIGNALS:
    void selectAllRequested();

private:
    QWidget *make_editor(const QString &key, QCheckBox *check, const QStringList &genre_suggestions);
    void browse_artwork();

    Dialogs &dialogs_;
    int selected_count_ = 0;
    int total_count_ = 0;
    QString lyrics_text_;
    std::vector<Field> fields_;
    QLabel *count_label_;
    QPushButton *select_all_button_;
    QCheckBox *artwork_check_;
    ArtworkPathDropEdit *artwork_edit_;
    QPushButton *browse_button_;
    QPushButton *apply_button_;
};

} // namespace vellora
