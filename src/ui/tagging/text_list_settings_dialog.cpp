/*
 * Keeps an editable, reorderable list of texts in a QListWidget and checks it at each step. Add
 * and edit go through prompt, which trims and rejects empty input, and is_registered, which
 * rejects case-folded duplicates; delete keeps at least one item. Save runs try_accept, which
 * checks the whole list again because in-place edits skip those checks. refresh_controls keeps the
 * buttons and count label in step with the list after every change, drags included. All wording
 * and the limit come from Texts, so each list supplies only those.
 */
#include "ui/tagging/text_list_settings_dialog.h"

#include "core/i18n.h"
#include "core/text_util.h"
#include "ui/dialogs.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

// texts is copied into the dialog, while dialogs is kept by reference and must outlive it.
TextListSettingsDialog::TextListSettingsDialog(const Texts &texts, const QStringList &items, Dialogs &dialogs,
                                               QWidget *parent)
    : QDialog(parent), texts_(texts), dialogs_(dialogs)
{
    setWindowTitle(texts_.window_title);
    setMinimumSize(texts_.minimum_size);
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(texts_.explanation);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    w_.list = new QListWidget();
    w_.list->setSelectionMode(QAbstractItemView::SingleSelection);
    // InternalMove lets items be dragged to reorder them, and the model's rowsMoved signal,
    // connected below, refreshes the buttons afterwards.
    w_.list->setDragDropMode(QAbstractItemView::InternalMove);
    w_.list->setDefaultDropAction(Qt::MoveAction);
    // Double-click or the edit key edits an item in place, bypassing prompt's checks; try_accept
    // catches what that lets through.
    w_.list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    for (const QString &item : items)
        append_item(item);
    layout->addWidget(w_.list, 1);

    // autoDefault is off on every button, so a button that gets focus does not become the one
    // Enter presses.
    const auto button = [](const QString &text) {
        auto *b = new QPushButton(text);
        b->setAutoDefault(false);
        return b;
    };
    auto *row = new QHBoxLayout();
    w_.add = button(vellora::tr("Add…", "追加…"));
    w_.edit = button(vellora::tr("Edit…", "編集…"));
    w_.remove = button(vellora::tr("Delete", "削除"));
    w_.move_up = button(vellora::tr("Move Up", "上へ"));
    w_.move_down = button(vellora::tr("Move Down", "下へ"));
    row->addWidget(w_.add);
    row->addWidget(w_.edit);
    row->addWidget(w_.remove);
    row->addStretch();
    row->addWidget(w_.move_up);
    row->addWidget(w_.move_down);
    layout->addLayout(row);

    w_.count = new QLabel();
    w_.count->setObjectName(u"mutedLabel"_s);
    layout->addWidget(w_.count);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    w_.save = button(vellora::tr("Save", "保存"));
    w_.cancel = button(vellora::tr("Cancel", "キャンセル"));
    buttons->addWidget(w_.save);
    buttons->addWidget(w_.cancel);
    layout->addLayout(buttons);

    connect(w_.add, &QPushButton::clicked, this, &TextListSettingsDialog::add_item);
    connect(w_.edit, &QPushButton::clicked, this, &TextListSettingsDialog::edit_item);
    connect(w_.remove, &QPushButton::clicked, this, &TextListSettingsDialog::delete_item);
    connect(w_.move_up, &QPushButton::clicked, this, [this] { move_item(-1); });
    connect(w_.move_down, &QPushButton::clicked, this, [this] { move_item(1); });
    connect(w_.save, &QPushButton::clicked, this, &TextListSettingsDialog::try_accept);
    connect(w_.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(w_.list, &QListWidget::currentRowChanged, this, &TextListSettingsDialog::refresh_controls);
    // Drags, insertions and removals can change the list without a current-row change, so these
    // model signals also refresh the controls.
    connect(w_.list->model(), &QAbstractItemModel::rowsMoved, this,
            &TextListSettingsDialog::refresh_controls);
    connect(w_.list->model(), &QAbstractItemModel::rowsInserted, this,
            &TextListSettingsDialog::refresh_controls);
    connect(w_.list->model(), &QAbstractItemModel::rowsRemoved, this,
            &TextListSettingsDialog::refresh_controls);

    // The first item starts as current so that Edit, Delete and the move buttons are usable at
    // once.
    if (w_.list->count() > 0)
        w_.list->setCurrentRow(0);
    refresh_controls();
}

void TextListSettingsDialog::append_item(const QString &text)
{
    auto *item = new QListWidgetItem(text);
    // The editable flag is what lets the in-place edit triggers set above take effect.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    w_.list->addItem(item);
}

QStringList TextListSettingsDialog::items() const
{
    QStringList result;
    for (int row = 0; row < w_.list->count(); ++row)
        result << w_.list->item(row)->text().trimmed();
    return result;
}

void TextListSettingsDialog::refresh_controls()
{
    const int count = w_.list->count();
    const int row = w_.list->currentRow();
    const bool current = row >= 0 && row < count;
    w_.count->setText(texts_.count_text(count));
    // With a limit of 20, Add turns off at 20 items; a limit of 0 never disables it.
    w_.add->setEnabled(texts_.limit == 0 || count < texts_.limit);
    w_.edit->setEnabled(current);
    // Delete needs at least two items, so deleting can never leave the list empty.
    w_.remove->setEnabled(current && count > 1);
    w_.move_up->setEnabled(current && row > 0);
    w_.move_down->setEnabled(current && row < count - 1);
}

std::optional<QString> TextListSettingsDialog::prompt(const QString &title, const QString &text)
{
    // Cancel gives no value. An answer that trims to nothing warns and also gives no value, so
    // callers only get non-empty trimmed text.
    const std::optional<QString> answer = dialogs_.ask_text(this, title, texts_.prompt_label, text);
    if (!answer)
        return std::nullopt;
    const QString trimmed = answer->trimmed();
    if (trimmed.isEmpty()) {
        dialogs_.warn(this, texts_.empty_input_title, texts_.empty_input_text);
        return std::nullopt;
    }
    return trimmed;
}

bool TextListSettingsDialog::is_registered(const QString &text, int except_row) const
{
    // Texts are compared trimmed and case-folded, so "Live" and " live" count as the same.
    // except_row skips the row being edited, letting an item be saved with only its case changed;
    // -1 skips none.
    const QString folded = case_fold(text.trimmed());
    for (int row = 0; row < w_.list->count(); ++row) {
        if (row != except_row && case_fold(w_.list->item(row)->text().trimmed()) == folded)
            return true;
    }
    return false;
}

void TextListSettingsDialog::add_item()
{
    // The limit is checked before asking, so the user is not prompted for text that cannot be
    // added.
    if (texts_.limit > 0 && w_.list->count() >= texts_.limit) {
        dialogs_.inform(this, texts_.limit_title, texts_.limit_text);
        return;
    }
    const std::optional<QString> text = prompt(texts_.add_title, QString());
    if (!text)
        return;
    if (is_registered(*text, -1)) {
        dialogs_.warn(this, texts_.registered_title, texts_.registered_text);
        return;
    }
    append_item(*text);
    // The new item, appended at the end, becomes current.
    w_.list->setCurrentRow(w_.list->count() - 1);
}

void TextListSettingsDialog::edit_item()
{
    const int row = w_.list->currentRow();
    if (row < 0)
        return;
    const std::optional<QString> text = prompt(texts_.edit_title, w_.list->item(row)->text());
    if (!text)
        return;
    if (is_registered(*text, row)) {
        dialogs_.warn(this, texts_.registered_title, texts_.registered_text);
        return;
    }
    w_.list->item(row)->setText(*text);
}

void TextListSettingsDialog::delete_item()
{
    const int row = w_.list->currentRow();
    if (row < 0 || w_.list->count() <= 1)
        return;
    // takeItem removes the item from the list and hands it back, so it is deleted here.
    delete w_.list->takeItem(row);
    // The following item moves into the deleted row's place. Deleting the last row selects the one
    // before it, so deleting row 4 of rows 0–4 selects row 3.
    w_.list->setCurrentRow(std::min(row, w_.list->count() - 1));
    refresh_controls();
}

void TextListSettingsDialog::move_item(int offset)
{
    const int row = w_.list->currentRow();
    const int target = row + offset;
    if (row < 0 || target < 0 || target >= w_.list->count())
        return;
    // A move removes and reinserts the same item; offset -1 from row 2 puts it at row 1.
    QListWidgetItem *item = w_.list->takeItem(row);
    w_.list->insertItem(target, item);
    w_.list->setCurrentRow(target);
    refresh_controls();
}

void TextListSettingsDialog::try_accept()
{
    const QStringList texts = items();
    // An empty list, or an item emptied by in-place editing, is refused.
    if (texts.isEmpty() || texts.contains(QString())) {
        dialogs_.warn(this, texts_.empty_list_title, texts_.empty_list_text);
        return;
    }
    // Duplicates are checked again over the whole list because in-place edits skip is_registered,
    // and the first repeat stops the save.
    QSet<QString> seen;
    for (const QString &text : texts) {
        const QString folded = case_fold(text);
        if (seen.contains(folded)) {
            dialogs_.warn(this, texts_.registered_title, texts_.registered_text);
            return;
        }
        seen.insert(folded);
    }
    // The limit is checked again before accepting.
    if (texts_.limit > 0 && texts.size() > texts_.limit) {
        dialogs_.inform(this, texts_.limit_title, texts_.limit_text);
        return;
    }
    accept();
}

} // namespace vellora
