/*
 * Implements the default Dialogs with Qt's modal dialogs: each method builds or calls a dialog,
 * blocks until it closes, and turns the outcome into a plain value. The value-returning questions
 * give nullopt when the dialog is not accepted, so a cancel is told apart from an accepted empty
 * answer. The tag-workflow and lyrics dialogs receive *this, so the questions they ask in turn go
 * through the same object, which may be a scripted subclass.
 */
#include "ui/dialogs.h"

#include "ui/lyrics/lyrics_dialog.h"
#include "ui/lyrics/synced_lyrics_editor.h"
#include "ui/tagging/auto_number_dialog.h"
#include "ui/tagging/bulk_edit_dialog.h"
#include "ui/tagging/genre_settings_dialog.h"
#include "ui/tagging/tag_column_settings_dialog.h"
#include "ui/tagging/title_suffix_dialog.h"
#include "ui/tagging/title_suffix_settings_dialog.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

#include <algorithm>

namespace vellora {

std::optional<QString> Dialogs::ask_text(QWidget *parent, const QString &title, const QString &label,
                                         const QString &text)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(text);
    // Wide enough for its whole title beside the title bar's buttons, and for a comfortable field.
    dialog.setMinimumWidth(std::max(420, dialog.fontMetrics().horizontalAdvance(title) + 180));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QStringList Dialogs::ask_open_files(QWidget *parent, const QString &title, const QString &filter,
                                    const QString &folder)
{
    // A cancelled dialog gives an empty list; the single-file and folder variants give an empty
    // string.
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString Dialogs::ask_open_file(QWidget *parent, const QString &title, const QString &filter,
                               const QString &folder)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString Dialogs::ask_directory(QWidget *parent, const QString &title, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

std::pair<QString, QString> Dialogs::ask_save_file(QWidget *parent, const QString &title,
                                                   const QString &proposal, const QString &filter)
{
    QString selected;
    // `selected` receives the filter the user had chosen, returned beside the name so a caller can
    // tell which format was meant.
    const QString name = QFileDialog::getSaveFileName(parent, title, proposal, filter, &selected);
    return {name, selected};
}

bool Dialogs::ask_yes_no(QWidget *parent, const QString &title, const QString &text)
{
    // No is the default button, and any answer other than Yes counts as no.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

int Dialogs::ask_choice(QWidget *parent, const QString &title, const QString &text,
                        const QList<Choice> &choices)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> buttons;
    // Only the caller's buttons are collected, in order, so their index in `buttons` is the index
    // returned.
    for (const auto &[label, role] : choices)
        buttons << box.addButton(label, role);
    // Cancel is added to the box but not to the list, so choosing it or closing the box makes
    // indexOf give -1; with choices A and B, clicking B returns 1.
    box.addButton(QMessageBox::Cancel);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

void Dialogs::inform(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text);
}

void Dialogs::warn(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text);
}

void Dialogs::critical(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::critical(parent, title, text);
}

std::optional<BulkEditResult> Dialogs::ask_bulk_edit(QWidget *parent, const BulkEditRequest &request,
                                                     const std::function<int()> &select_all)
{
    BulkEditDialog dialog(request, *this, parent);
    // The dialog is the connection's context, so the connection ends with it, and the lambda's
    // references to the dialog and to select_all stay valid whenever it runs.
    QObject::connect(&dialog, &BulkEditDialog::selectAllRequested, &dialog,
                     [&] { dialog.set_selected_count(select_all()); });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The results are read after exec, while the dialog still lives on this stack frame.
    return BulkEditResult{dialog.metadata_values(), dialog.artwork_requested(), dialog.artwork_path()};
}

std::optional<AutoNumberResult> Dialogs::ask_auto_number(QWidget *parent)
{
    AutoNumberDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return AutoNumberResult{dialog.disc_number(), dialog.first_track_number()};
}

std::optional<TitleSuffixResult> Dialogs::ask_title_suffix(QWidget *parent, int track_count,
                                                           const QStringList &suffixes, bool insert_space)
{
    TitleSuffixDialog dialog(track_count, suffixes, insert_space, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return TitleSuffixResult{dialog.selected_suffix(), dialog.inserts_space()};
}

std::optional<QStringList> Dialogs::ask_title_suffixes(QWidget *parent, const QStringList &suffixes)
{
    TitleSuffixSettingsDialog dialog(suffixes, *this, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.suffixes();
}

std::optional<QStringList> Dialogs::ask_genre_suggestions(QWidget *parent, const QStringList &genres)
{
    GenreSettingsDialog dialog(genres, *this, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.genres();
}

std::optional<TagColumnSettingsResult>
Dialogs::ask_tag_columns(QWidget *parent, const std::vector<TagColumn> &columns, const QStringList &bulk_keys)
{
    TagColumnSettingsDialog dialog(columns, *this, parent, bulk_keys);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return TagColumnSettingsResult{dialog.columns(), dialog.bulk_tag_keys()};
}

std::optional<QString> Dialogs::ask_lyrics(QWidget *parent, const QString &title, const QString &lyrics)
{
    LyricsDialog dialog(title, lyrics, true, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.lyrics();
}

bool Dialogs::ask_synced_lyrics(QWidget *parent, const TrackPtr &track)
{
    SyncedLyricsEditor editor(track, *this, parent);
    return editor.exec() == QDialog::Accepted;
}

} // namespace vellora
