/*
 * Edits which tag columns the table shows, their left-to-right order and each one's Japanese-mode
 * name, plus which of them the Bulk Edit window offers. The configured list holds the state: each
 * item carries its key and Japanese name in data roles, columns() reads them back in list order,
 * and the available list and the bulk list are rebuilt from it after each add, remove, move or
 * rename. The bulk list keeps its ticks across rebuilds by reading them before clearing, and it
 * drops keys that are no longer configured. Save accepts the dialog only when no Japanese name is
 * blank.
 */
#include "ui/tagging/tag_column_settings_dialog.h"

#include "core/i18n.h"
#include "core/text_util.h"
#include "ui/dialogs.h"

#include <QAbstractItemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// KEY_ROLE holds the tag key on the items of all three lists; JA_ROLE holds the Japanese column
// name, set on configured items.
constexpr int KEY_ROLE = Qt::UserRole;
constexpr int JA_ROLE = Qt::UserRole + 1;

// Display text of configured and bulk items: the English tag name, a dash and the Japanese name.
QString entry_text(const QString &key, const QString &ja)
{
    return english_tag_name(key) + u"  —  "_s + ja;
}

// Turns keys into a JSON array of strings, the form normalize_bulk_tag_keys takes.
Json key_list(const QStringList &keys)
{
    Json list = Json::array();
    for (const QString &key : keys)
        list.push_back(key.toStdString());
    return list;
}

// Auto-default is off, so pressing Enter in the filter or the name field does not click one of
// these buttons.
QPushButton *plain_button(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TagColumnSettingsDialog::TagColumnSettingsDialog(const std::vector<TagColumn> &columns, Dialogs &dialogs,
                                                 QWidget *parent, const QStringList &bulk_keys)
    : QDialog(parent), dialogs_(dialogs)
{
    setWindowTitle(vellora::tr("Tag Settings", "タグの設定"));
    setMinimumSize(820, 700);
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(vellora::tr(
        "Choose which tag columns are shown. Items at the top of the configured list appear on the left of "
        "the table. "
        "Filename, Format, Quality, and Duration remain as system columns.",
        "表示するタグ列を選択します。「現在表示するタグ」の上にある項目ほど、表では左側に表示されます。"
        "ファイル名・形式・音質・長さはシステム列として常に表示されます。"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto *grid = new QGridLayout();
    // Columns 0 and 2 hold the two lists and share the spare width; column 1, with Add and Remove,
    // keeps its natural width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    auto *available_heading = new QLabel(vellora::tr("Available Tags", "登録可能なタグ"));
    auto *configured_heading =
        new QLabel(vellora::tr("Displayed Tags (left to right)", "現在表示するタグ（左から順）"));
    available_heading->setObjectName(u"titleLabel"_s);
    configured_heading->setObjectName(u"titleLabel"_s);
    grid->addWidget(available_heading, 0, 0);
    grid->addWidget(configured_heading, 0, 2);
    w_.filter = new QLineEdit();
    w_.filter->setPlaceholderText(vellora::tr("Filter available tags", "登録可能なタグを検索"));
    grid->addWidget(w_.filter, 1, 0);
    w_.available = new QListWidget();
    w_.available->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->addWidget(w_.available, 2, 0);
    auto *middle = new QVBoxLayout();
    w_.add = plain_button(vellora::tr("Add →", "追加 →"));
    w_.remove = plain_button(vellora::tr("← Remove", "← 外す"));
    middle->addStretch();
    middle->addWidget(w_.add);
    middle->addWidget(w_.remove);
    middle->addStretch();
    grid->addLayout(middle, 1, 1, 2, 1);
    w_.configured = new QListWidget();
    w_.configured->setSelectionMode(QAbstractItemView::SingleSelection);
    // Items can be reordered by dragging inside this list; the rowsMoved connection below makes
    // the bulk list follow.
    w_.configured->setDragDropMode(QAbstractItemView::InternalMove);
    w_.configured->setDefaultDropAction(Qt::MoveAction);
    grid->addWidget(w_.configured, 1, 2, 2, 1);
    layout->addLayout(grid, 1);

    auto *moves = new QHBoxLayout();
    moves->addStretch();
    w_.move_up = plain_button(vellora::tr("Move Up", "上へ"));
    w_.move_down = plain_button(vellora::tr("Move Down", "下へ"));
    moves->addWidget(w_.move_up);
    moves->addWidget(w_.move_down);
    layout->addLayout(moves);

    auto *form = new QFormLayout();
    w_.japanese_name = new QLineEdit();
    w_.japanese_name->setPlaceholderText(
        vellora::tr("Column name used in Japanese mode", "日本語モードで表示する列名"));
    form->addRow(vellora::tr("Japanese column name:", "日本語の列名:"), w_.japanese_name);
    layout->addLayout(form);

    auto *group = new QGroupBox(vellora::tr("Tags Available in Bulk Edit", "一括入力に表示するタグ"));
    auto *group_layout = new QVBoxLayout(group);
    auto *note = new QLabel(vellora::tr(
        "Select the fields shown in the Bulk Edit window. A bulk-edit tag must also be "
        "included in Displayed Tags above.",
        "一括入力ウィンドウに表示する項目を選択します。一括入力するタグは、上の「現在表示するタグ」"
        "に設定されている必要があります。"));
    note->setObjectName(u"mutedLabel"_s);
    note->setWordWrap(true);
    group_layout->addWidget(note);
    w_.bulk = new QListWidget();
    w_.bulk->setSelectionMode(QAbstractItemView::NoSelection);
    w_.bulk->setMinimumHeight(115);
    group_layout->addWidget(w_.bulk);
    layout->addWidget(group);

    auto *bottom = new QHBoxLayout();
    w_.restore = plain_button(vellora::tr("Restore Defaults", "初期設定へ戻す"));
    w_.save = plain_button(vellora::tr("Save", "保存"));
    w_.cancel = plain_button(vellora::tr("Cancel", "キャンセル"));
    bottom->addWidget(w_.restore);
    bottom->addStretch();
    bottom->addWidget(w_.save);
    bottom->addWidget(w_.cancel);
    layout->addLayout(bottom);

    // The incoming columns are normalized through their JSON form before they fill the list, and
    // the bulk keys are normalized against those normalized columns.
    const std::vector<TagColumn> normalized = normalize_tag_columns(tag_columns_to_json(columns));
    fill_configured(normalized);
    rebuild_bulk_list(normalize_bulk_tag_keys(key_list(bulk_keys), normalized));

    connect(w_.filter, &QLineEdit::textChanged, this, &TagColumnSettingsDialog::refresh_available);
    connect(w_.add, &QPushButton::clicked, this, &TagColumnSettingsDialog::add_current);
    connect(w_.available, &QListWidget::itemDoubleClicked, this, &TagColumnSettingsDialog::add_current);
    connect(w_.remove, &QPushButton::clicked, this, &TagColumnSettingsDialog::remove_current);
    connect(w_.configured, &QListWidget::itemDoubleClicked, this, &TagColumnSettingsDialog::remove_current);
    connect(w_.move_up, &QPushButton::clicked, this, [this] { move_current(-1); });
    connect(w_.move_down, &QPushButton::clicked, this, [this] { move_current(1); });
    connect(w_.available, &QListWidget::currentRowChanged, this, &TagColumnSettingsDialog::update_controls);
    connect(w_.configured, &QListWidget::currentRowChanged, this,
            &TagColumnSettingsDialog::current_configured_changed);
    // A drag does not go through move_current, so this rebuilds the bulk order and updates the
    // move buttons after one.
    connect(w_.configured->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        rebuild_bulk_list();
        update_controls();
    });
    connect(w_.japanese_name, &QLineEdit::textEdited, this, &TagColumnSettingsDialog::japanese_name_edited);
    connect(w_.restore, &QPushButton::clicked, this, &TagColumnSettingsDialog::restore_defaults);
    connect(w_.save, &QPushButton::clicked, this, &TagColumnSettingsDialog::try_accept);
    connect(w_.cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Selecting row 0 fills the name field through the signal; the direct call also sets the field
    // and the buttons when the list is empty.
    if (w_.configured->count() > 0)
        w_.configured->setCurrentRow(0);
    current_configured_changed();
}

QListWidgetItem *TagColumnSettingsDialog::make_configured_item(const TagColumn &column) const
{
    auto *item = new QListWidgetItem(entry_text(column.key, column.ja));
    item->setData(KEY_ROLE, column.key);
    item->setData(JA_ROLE, column.ja);
    return item;
}

void TagColumnSettingsDialog::fill_configured(const std::vector<TagColumn> &columns)
{
    // Signals are blocked while the list is refilled, so current_configured_changed does not run
    // for each cleared or added item; callers refresh the name field themselves.
    const QSignalBlocker blocker(w_.configured);
    w_.configured->clear();
    for (const TagColumn &column : columns)
        w_.configured->addItem(make_configured_item(column));
    refresh_available();
}

std::vector<TagColumn> TagColumnSettingsDialog::columns() const
{
    // The list order is the table's left-to-right order.
    std::vector<TagColumn> result;
    for (int row = 0; row < w_.configured->count(); ++row) {
        const QListWidgetItem *item = w_.configured->item(row);
        result.push_back({item->data(KEY_ROLE).toString(), item->data(JA_ROLE).toString()});
    }
    return result;
}

QStringList TagColumnSettingsDialog::bulk_tag_keys() const
{
    QStringList ticked;
    for (int row = 0; row < w_.bulk->count(); ++row) {
        if (w_.bulk->item(row)->checkState() == Qt::Checked)
            ticked << w_.bulk->item(row)->data(KEY_ROLE).toString();
    }
    // Ticked keys go through normalize_bulk_tag_keys against the configured columns, as the keys
    // given to the constructor did.
    return normalize_bulk_tag_keys(key_list(ticked), columns());
}

void TagColumnSettingsDialog::refresh_available()
{
    // The current key is remembered so it stays selected after the rebuild, provided it still
    // passes the filter and is not configured.
    const QListWidgetItem *current = w_.available->currentItem();
    const QString remembered = current ? current->data(KEY_ROLE).toString() : QString();
    QSet<QString> configured;
    for (const TagColumn &column : columns())
        configured.insert(column.key);
    // Filter and English names are compared case-folded, so typing in capitals still matches; the
    // Japanese names are not searched.
    const QString filter = case_fold(w_.filter->text().trimmed());
    {
        const QSignalBlocker blocker(w_.available);
        w_.available->clear();
        // Keys appear in TAG_KEYS order, and configured keys are left out, so no key is in both
        // lists.
        for (const QStringView key_view : TAG_KEYS) {
            const QString key = key_view.toString();
            if (configured.contains(key))
                continue;
            const QString name = english_tag_name(key);
            if (!filter.isEmpty() && !case_fold(name).contains(filter))
                continue;
            auto *item = new QListWidgetItem(name);
            item->setData(KEY_ROLE, key);
            w_.available->addItem(item);
            if (key == remembered)
                w_.available->setCurrentItem(item);
        }
    }
    // Runs after the blocker is gone, since the blocked list emitted no currentRowChanged.
    update_controls();
}

// With `ticked` given exactly those keys are ticked; without it the current ticks are read before
// clearing, so a rebuild keeps what the user ticked. Items follow the configured order, and a
// ticked key whose column is gone gets no item and is dropped.
void TagColumnSettingsDialog::rebuild_bulk_list(const std::optional<QStringList> &ticked)
{
    QStringList keys;
    if (ticked) {
        keys = *ticked;
    } else {
        for (int row = 0; row < w_.bulk->count(); ++row) {
            if (w_.bulk->item(row)->checkState() == Qt::Checked)
                keys << w_.bulk->item(row)->data(KEY_ROLE).toString();
        }
    }
    w_.bulk->clear();
    for (const TagColumn &column : columns()) {
        auto *item = new QListWidgetItem(entry_text(column.key, column.ja));
        item->setData(KEY_ROLE, column.key);
        // Items can be ticked but not selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(keys.contains(column.key) ? Qt::Checked : Qt::Unchecked);
        w_.bulk->addItem(item);
    }
}

void TagColumnSettingsDialog::add_current()
{
    const QListWidgetItem *current = w_.available->currentItem();
    if (!current)
        return;
    const QString key = current->data(KEY_ROLE).toString();
    // A new column starts with the default Japanese name for its key and goes to the end of the
    // list, the right end of the table.
    w_.configured->addItem(make_configured_item({key, default_japanese_tag_name(key)}));
    // Making it current fires currentRowChanged, so the name field shows the new default name.
    w_.configured->setCurrentRow(w_.configured->count() - 1);
    refresh_available();
    rebuild_bulk_list();
}

void TagColumnSettingsDialog::remove_current()
{
    const int row = w_.configured->currentRow();
    if (row < 0)
        return;
    // takeItem gives up ownership of the item, so it is deleted here.
    delete w_.configured->takeItem(row);
    if (w_.configured->count() > 0)
        w_.configured->setCurrentRow(std::min(row, w_.configured->count() - 1));
    // Called directly so the name field and buttons match even when no row change was signalled,
    // as when the list became empty.
    current_configured_changed();
    refresh_available();
    rebuild_bulk_list();
}

void TagColumnSettingsDialog::move_current(int offset)
{
    const int row = w_.configured->currentRow();
    const int target = row + offset;
    // A move past either end is ignored: Move Up on row 0 gives target -1.
    if (row < 0 || target < 0 || target >= w_.configured->count())
        return;
    {
        // Signals are blocked while the item is taken and reinserted, so the in-between row
        // changes do not refresh the name field; the same item ends up current, so the field still
        // matches.
        const QSignalBlocker blocker(w_.configured);
        QListWidgetItem *item = w_.configured->takeItem(row);
        w_.configured->insertItem(target, item);
        w_.configured->setCurrentRow(target);
    }
    rebuild_bulk_list();
    update_controls();
}

void TagColumnSettingsDialog::restore_defaults()
{
    // fill_configured blocks the list's signals, so the first row is set and the name field
    // refreshed explicitly afterwards.
    fill_configured(default_tag_columns());
    w_.configured->setCurrentRow(0);
    current_configured_changed();
    // The bulk ticks go back to the defaults instead of keeping the current ones.
    rebuild_bulk_list(DEFAULT_BULK_TAG_KEYS);
}

void TagColumnSettingsDialog::current_configured_changed()
{
    const QListWidgetItem *current = w_.configured->currentItem();
    // Blocking keeps this fill of the field from reaching its listeners.
    const QSignalBlocker blocker(w_.japanese_name);
    w_.japanese_name->setText(current ? current->data(JA_ROLE).toString() : QString());
    update_controls();
}

void TagColumnSettingsDialog::japanese_name_edited(const QString &text)
{
    QListWidgetItem *current = w_.configured->currentItem();
    if (!current)
        return;
    // Each keystroke is stored on the item, and its text and the bulk list follow; a blank name is
    // allowed here and only refused by Save.
    current->setData(JA_ROLE, text);
    current->setText(entry_text(current->data(KEY_ROLE).toString(), text));
    rebuild_bulk_list();
}

void TagColumnSettingsDialog::update_controls()
{
    const int row = w_.configured->currentRow();
    const int count = w_.configured->count();
    const bool current = w_.configured->currentItem() != nullptr;
    // Add needs a current available item, Move Up is off on the first row and Move Down on the
    // last.
    w_.add->setEnabled(w_.available->currentItem() != nullptr);
    w_.remove->setEnabled(current);
    w_.move_up->setEnabled(current && row > 0);
    w_.move_down->setEnabled(current && row < count - 1);
    w_.japanese_name->setEnabled(current);
}

void TagColumnSettingsDialog::try_accept()
{
    // Save refuses while any column has a blank or whitespace-only Japanese name; a warning is
    // shown and the dialog stays open.
    for (const TagColumn &column : columns()) {
        if (column.ja.trimmed().isEmpty()) {
            dialogs_.warn(
                this, vellora::tr("Tag Columns", "タグ列"),
                vellora::tr("Japanese column names cannot be empty.", "日本語の列名は空欄にできません。"));
            return;
        }
    }
    accept();
}

} // namespace vellora
