// The tag workflow's commands: bulk edit, auto-numbering, title suffixes, the title-suffix and
// genre lists, and the tag-column settings. Each dialog lives in its own class; this file opens
// it through the window's Dialogs and applies the answer.
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/artwork_drop_label.h"
#include "ui/column_reorder_header.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/playback_control.h"
#include "ui/spreadsheet_table_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include <stdexcept>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

QString two_digits(qint64 number)
{
    // Pads with leading zeros to at least two digits: 3 becomes "03", while 12 and 123 stay as
    // they are.
    return QString::number(number).rightJustified(2, u'0');
}

Json key_list(const QStringList &keys)
{
    // Builds a JSON array of the keys in their given order, each one converted with toStdString,
    // which gives UTF-8.
    Json list = Json::array();
    for (const QString &key : keys)
        list.push_back(key.toStdString());
    return list;
}

} // namespace

void MainWindow::_connect_tag_workflow()
{
    const Actions &a = actions_;
    connect(a.auto_number, &QAction::triggered, this, &MainWindow::auto_number_tracks);
    connect(auto_number_button_, &QPushButton::clicked, this, &MainWindow::auto_number_tracks);
    connect(a.title_suffix, &QAction::triggered, this, &MainWindow::append_title_suffix);
    connect(title_suffix_button_, &QPushButton::clicked, this, &MainWindow::append_title_suffix);
    connect(bulk_edit_button_, &QPushButton::clicked, this, &MainWindow::open_bulk_edit_dialog);
    connect(a.embed_artwork, &QAction::triggered, this, &MainWindow::set_selected_artwork);
    connect(a.remove_artwork, &QAction::triggered, this, &MainWindow::remove_selected_artwork);
    connect(remove_artwork_button_, &QPushButton::clicked, this, &MainWindow::remove_selected_artwork);
    connect(artwork_label_, &ArtworkDropLabel::imageDropped, this, &MainWindow::_artwork_dropped);
    connect(a.title_suffix_settings, &QAction::triggered, this, &MainWindow::configure_title_suffixes);
    connect(a.genre_settings, &QAction::triggered, this, &MainWindow::configure_genre_suggestions);
    connect(a.tag_settings, &QAction::triggered, this, &MainWindow::configure_tag_columns);
    // With a custom context-menu policy the header emits customContextMenuRequested, in header
    // coordinates, instead of showing a default menu.
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header_, &QWidget::customContextMenuRequested, this, &MainWindow::_show_header_menu);
}

void MainWindow::_show_header_menu(const QPoint &position)
{
    // Each right-click builds a new menu. WA_DeleteOnClose deletes it when it closes, so menus do
    // not pile up under the header. The tag-settings action is the same object the main menu uses.
    auto *menu = new QMenu(header_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(actions_.tag_settings);
    connect(menu->addAction(vellora::tr("Fit All Columns", "全列幅を調整")), &QAction::triggered, this,
            &MainWindow::fit_all_columns_to_contents);
    // popup does not block, and the position is mapped from header coordinates to global ones.
    menu->popup(header_->mapToGlobal(position));
}

// Bulk edit --------------------------------------------------------------------------------------

void MainWindow::open_bulk_edit_dialog()
{
    // Both checks return before the dialog opens: one when edit mode is off, the other when the
    // table has no rows.
    if (!edit_mode_) {
        _show_edit_mode_required();
        return;
    }
    if (model_->rowCount() == 0) {
        show_status(vellora::tr("There are no tracks to edit.", "編集する楽曲がありません。"), 4000);
        return;
    }
    // The request carries the columns, the allowed bulk keys, the genre list, the number of
    // selected rows and the total row count. The callback lets the dialog select every track and
    // returns how many were selected.
    const BulkEditRequest request{tag_columns_, bulk_tag_keys_, genre_suggestions_,
                                  int(_selected_or_current_rows().size()), model_->rowCount()};
    const std::optional<BulkEditResult> result =
        dialogs().ask_bulk_edit(this, request, [this] { return select_all_tracks(); });
    if (!result)
        return;
    // The rows are read again after the dialog closes, because its select-all callback may have
    // changed the selection while it was open.
    _apply_bulk_edit_values(_selected_or_current_rows(), result->values, result->artwork_requested,
                            result->artwork_path);
}

int MainWindow::select_all_tracks()
{
    // An empty table returns 0 and leaves both the selection and the status bar untouched.
    const int count = model_->rowCount();
    if (count == 0)
        return 0;
    table_->selectAll();
    // The Japanese text is written inline. Every other language gets the English sentence, with
    // tracks(count) forming the count.
    show_status(current_language() == u"ja" ? u"全 %1 曲を選択しました。"_s.arg(count)
                                            : u"Selected all %1."_s.arg(tracks(count)),
                4000);
    return count;
}

int MainWindow::_apply_bulk_edit_values(const QList<int> &rows,
                                        const std::vector<std::pair<QString, QVariant>> &values,
                                        bool artwork_requested, const QString &artwork_path)
{
    // Only values whose key is in bulk_tag_keys_ are kept; any others are dropped without a
    // message. With nothing kept, the model is not called and changed stays 0.
    std::vector<std::pair<QString, QVariant>> kept;
    for (const auto &value : values) {
        if (bulk_tag_keys_.contains(value.first))
            kept.push_back(value);
    }
    const int changed = kept.empty() ? 0 : model_->apply_bulk_values(rows, kept);
    _show_current_track_if_among(rows);
    // Artwork goes to the files at once, and files counts how many received it. The text changes
    // stay in the model until the tags are saved.
    const int files = artwork_requested ? _apply_artwork_to_rows(artwork_path, rows) : 0;

    const bool ja = current_language() == u"ja";
    // Text values and artwork together report the selected row count and the artwork count. Text
    // alone reports the number of rows that changed, for example 5 selected and 3 different gives
    // "Updated metadata on 3". Text that changed nothing reports that the values were already
    // there. With no text values kept, no message is shown, even when artwork was written.
    if (!kept.empty() && artwork_requested)
        show_status(
            ja ? u"選択した %1 曲へ一括反映しました。ジャケット画像は %2 曲へ即時保存済みです。文字タグはタグ保存時に書き込まれます。"_s
                     .arg(rows.size())
                     .arg(files)
               : u"Bulk edit applied to %1. Artwork was saved for %2; save tags to write the text changes."_s
                     .arg(tracks(rows.size()), tracks(files)),
            7000);
    else if (!kept.empty() && changed > 0)
        show_status(
            ja ? u"%1 曲の情報を一括変更しました。「タグを保存」でファイルへ反映されます。"_s.arg(changed)
               : u"Updated metadata on %1. Save tags to write the changes to the files."_s.arg(
                     tracks(changed)),
            7000);
    else if (!kept.empty())
        show_status(
            vellora::tr("The selected tracks already contain those values.", "選択曲は既に同じ内容です。"),
            7000);
    return changed;
}

// Auto-numbering and title suffixes --------------------------------------------------------------

void MainWindow::auto_number_tracks()
{
    const int count = model_->rowCount();
    if (count == 0) {
        show_status(vellora::tr("There are no tracks to number.", "付番する曲がありません。"), 4000);
        return;
    }
    const std::optional<AutoNumberResult> result = dialogs().ask_auto_number(this);
    if (!result)
        return;
    // The model does the numbering. Selecting every row afterwards shows the rows the numbers went
    // to.
    model_->auto_number(result->disc_number, result->first_track_number);
    table_->selectAll();
    const QString disc = two_digits(result->disc_number);
    const QString first = two_digits(result->first_track_number);
    // The last number assumes every row got one: disc 1, first track 1 and 12 rows give "Disc 01
    // and Track 01–12". The qint64 cast keeps the sum from overflowing int.
    const QString last = two_digits(qint64(result->first_track_number) + count - 1);
    show_status(current_language() == u"ja"
                    ? u"Disc %1、Track %2～%3 を設定しました。タグを保存するとファイルへ反映されます。"_s.arg(
                          disc, first, last)
                    : u"Set Disc %1 and Track %2–%3. Save tags to write the changes to the files."_s.arg(
                          disc, first, last),
                6000);
}

void MainWindow::append_title_suffix()
{
    const QList<int> rows = _selected_or_current_rows();
    if (rows.isEmpty()) {
        dialogs().inform(
            this, vellora::tr("Title Suffix", "タイトル接尾辞"),
            vellora::tr(
                "Select the tracks whose titles you want to change first.\nUse Ctrl+A to select every track.",
                "先に、タイトルを変更する曲を選択してください。\n全曲を対象にする場合は Ctrl+A "
                "を使用できます。"));
        return;
    }
    const std::optional<TitleSuffixResult> result =
        dialogs().ask_title_suffix(this, int(rows.size()), title_suffixes_, title_suffix_insert_space_);
    if (!result)
        return;
    // The space choice is saved as soon as the dialog is accepted, even if applying the suffix
    // then fails or changes nothing.
    title_suffix_insert_space_ = result->insert_space;
    settings_->setValue(QString::fromLatin1(key::TITLE_SUFFIX_INSERT_SPACE), title_suffix_insert_space_);

    int changed = 0;
    // apply_title_suffix reports a suffix it refuses by throwing std::invalid_argument. Its
    // message is shown as a warning and the method returns before any status text.
    try {
        changed = model_->apply_title_suffix(rows, result->suffix, title_suffixes_, result->insert_space);
    } catch (const std::invalid_argument &error) {
        dialogs().warn(this, vellora::tr("Title Suffix", "タイトル接尾辞"), QString::fromUtf8(error.what()));
        return;
    }
    _show_current_track_if_among(rows);
    // The status shows the suffix trimmed. When changed is 0, the message says the selected tracks
    // already use it.
    const QString suffix = result->suffix.trimmed();
    if (changed > 0)
        show_status(
            current_language() == u"ja"
                ? u"%1 曲のタイトル末尾に %2 を付加しました。「タグを保存」でファイルへ反映されます。"_s
                      .arg(changed)
                      .arg(suffix)
                : u"Added %1 to the titles of %2. Use Save Tags to write the changes to the files."_s.arg(
                      suffix, tracks(changed)),
            7000);
    else
        show_status(current_language() == u"ja" ? u"選択曲には既に %1 が設定されています。"_s.arg(suffix)
                                                : u"The selected tracks already use %1."_s.arg(suffix),
                    5000);
}

// The two lists -----------------------------------------------------------------------------------

void MainWindow::configure_title_suffixes()
{
    const std::optional<QStringList> result = dialogs().ask_title_suffixes(this, title_suffixes_);
    if (!result)
        return;
    // The dialog's list is normalized before it is stored, and the count shown is the length of
    // the normalized list.
    title_suffixes_ = normalize_title_suffixes(*result);
    settings_->setValue(QString::fromLatin1(key::TITLE_SUFFIXES), title_suffixes_);
    show_status(vellora::tr("Saved %1 title suffixes.", "タイトル接尾辞を %1 件保存しました。")
                    .arg(title_suffixes_.size()),
                5000);
}

void MainWindow::configure_genre_suggestions()
{
    const std::optional<QStringList> result = dialogs().ask_genre_suggestions(this, genre_suggestions_);
    if (!result)
        return;
    genre_suggestions_ = normalize_genre_suggestions(*result);
    settings_->setValue(QString::fromLatin1(key::GENRE_SUGGESTIONS), genre_suggestions_);
    // The table's genre suggestions are refreshed at once, not only at the next start.
    _apply_genre_suggestions();
    show_status(vellora::tr("Saved %1 genre suggestions.", "ジャンル候補を %1 件保存しました。")
                    .arg(genre_suggestions_.size()),
                5000);
}

void MainWindow::_apply_genre_suggestions()
{
    table_->set_genre_suggestions(genre_suggestions_);
}

// Tag columns --------------------------------------------------------------------------------------

void MainWindow::configure_tag_columns()
{
    // Focus moves to the table and pending events run, so an open cell editor commits its text
    // before the column set changes.
    table_->setFocus();
    QCoreApplication::processEvents(); // an open cell editor commits its text first
    const std::optional<TagColumnSettingsResult> result =
        dialogs().ask_tag_columns(this, tag_columns_, bulk_tag_keys_);
    if (!result)
        return;
    // The columns go through JSON and normalize_tag_columns, the same route as the stored setting.
    // The bulk keys are then normalized against the new columns.
    tag_columns_ = normalize_tag_columns(tag_columns_to_json(result->columns));
    bulk_tag_keys_ = normalize_bulk_tag_keys(key_list(result->bulk_keys), tag_columns_);
    settings_->setValue(QString::fromLatin1(key::TABLE_COLUMNS),
                        settings_json_text(tag_columns_to_json(tag_columns_)));
    settings_->setValue(QString::fromLatin1(key::BULK_EDIT_TAGS),
                        settings_json_text(key_list(bulk_tag_keys_)));
    // The saved header state is cleared because it describes the old column set. _restore_state
    // skips an empty state, so the next start uses the default layout.
    settings_->setValue(QString::fromLatin1(key::HEADER_STATE), QString());
    model_->set_tag_columns(tag_columns_);
    // Puts each logical section back at the same visual index, so the order on screen follows the
    // new column order. For example, logical 2 shown at visual 0 moves to visual 2.
    for (int logical = 0; logical < model_->columnCount(); ++logical)
        header_->moveSection(header_->visualIndex(logical), logical);
    _apply_table_column_widths();
    // Retranslates the model so the headers of any new columns carry labels in the current
    // language.
    model_->retranslate();
    show_status(vellora::tr("Updated %1 displayed tag columns.", "表示するタグ列を %1 件に更新しました。")
                    .arg(tag_columns_.size()),
                5000);
}

} // namespace vellora
