// The tag workflow's commands: bulk edit, auto-numbering, title suffixes, the title-suffix and
// genre lists, and the tag-column settings.
#include "ui/tagging/tag_workflow.h"
#include "ui/filter/track_filter.h"
#include "ui/tagging/edit_mode.h"

#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/dialogs.h"
#include "ui/playback/playback_controller.h"
#include "ui/table/open_editor.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/artwork_actions.h"
#include "ui/window/main_window.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSettings>

#include <stdexcept>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Pads to at least two digits without cutting anything off: 3 gives "03", 12 gives "12", 123 gives
// "123".
QString two_digits(qint64 number)
{
    return QString::number(number).rightJustified(2, u'0');
}

// Turns keys into a JSON array of strings, the form that normalize_bulk_tag_keys and
// settings_json_text take.
Json key_list(const QStringList &keys)
{
    Json list = Json::array();
    for (const QString &key : keys)
        list.push_back(key.toStdString());
    return list;
}

} // namespace

// These built-in defaults hold until restore() loads the stored settings.
TagWorkflow::TagWorkflow(MainWindow &window)
    : QObject(&window), window_(window), title_suffixes_(DEFAULT_TITLE_SUFFIXES),
      genre_suggestions_(DEFAULT_GENRE_SUGGESTIONS), tag_columns_(default_tag_columns()),
      bulk_tag_keys_(DEFAULT_BULK_TAG_KEYS)
{
}

// The order matters here. The columns are loaded before the bulk keys, because the bulk keys are
// normalised against the columns. The model receives the columns last.
void TagWorkflow::restore(const SettingsReader &stored)
{
    title_suffixes_ = stored.title_suffixes();
    title_suffix_insert_space_ = stored.title_suffix_insert_space();
    genre_suggestions_ = stored.genre_suggestions();
    _apply_genre_suggestions();
    tag_columns_ = stored.tag_columns();
    bulk_tag_keys_ = stored.bulk_tag_keys(tag_columns_);
    window_.model().set_tag_columns(tag_columns_);
}

// Bulk edit --------------------------------------------------------------------------------------

void TagWorkflow::open_bulk_edit_dialog()
{
    if (!window_.edit_mode()) {
        window_.editing().show_required();
        return;
    }
    if (window_.model().rowCount() == 0) {
        window_.show_status(vellora::tr("There are no tracks to edit.", "編集する楽曲がありません。"), 4000);
        return;
    }
    // The dialog gets both the number of rows it would act on and the number shown. The callback
    // lets it select every shown track from inside the dialog.
    const BulkEditRequest request{tag_columns_, bulk_tag_keys_, genre_suggestions_,
                                  int(window_.selected_or_current_rows().size()),
                                  window_.track_filter().shown_count()};
    const std::optional<BulkEditResult> result =
        window_.dialogs().ask_bulk_edit(&window_, request, [this] { return select_all_tracks(); });
    if (!result)
        return;
    // The rows are read again after the dialog closes, because select_all_tracks may have changed
    // the selection meanwhile.
    _apply_bulk_edit_values(window_.selected_or_current_rows(), result->values, result->artwork_requested,
                            result->artwork_path);
}

int TagWorkflow::select_all_tracks()
{
    const int count = window_.track_filter().shown_count();
    if (count == 0)
        return 0;
    window_.table().selectAll();
    window_.show_status(vellora::tr("Selected all %1.", "全 %1を選択しました。").arg(tracks(count)), 4000);
    return count;
}

int TagWorkflow::_apply_bulk_edit_values(const QList<int> &rows,
                                         const std::vector<std::pair<QString, QVariant>> &values,
                                         bool artwork_requested, const QString &artwork_path)
{
    // Only values whose keys are in the current bulk-edit list are applied. Anything else the
    // dialog returns is dropped.
    std::vector<std::pair<QString, QVariant>> kept;
    for (const auto &value : values) {
        if (bulk_tag_keys_.contains(value.first))
            kept.push_back(value);
    }
    // When nothing is kept, the model is not called and changed stays 0.
    const int changed = kept.empty() ? 0 : window_.model().apply_bulk_values(rows, kept);
    window_.playback().show_current_track_if_among(rows);
    // Artwork is written into the files immediately, unlike the text values, which stay unsaved
    // until a tag save.
    const int files = artwork_requested ? window_.artwork().apply_artwork_to_rows(artwork_path, rows) : 0;

    // With no text values kept, none of these messages is shown, whatever the artwork step did.
    if (!kept.empty() && artwork_requested)
        window_.show_status(
            vellora::tr(
                "Bulk edit applied to %1. Artwork was saved for %2; save tags to write the text changes.",
                "選択した %1へ一括反映しました。ジャケット画像は %2へ即時保存済みです。"
                "文字タグはタグ保存時に書き込まれます。")
                .arg(tracks(rows.size()), tracks(files)),
            7000);
    else if (!kept.empty() && changed > 0)
        window_.show_status(
            vellora::tr("Updated metadata on %1. Save tags to write the changes to the files.",
                        "%1の情報を一括変更しました。「タグを保存」でファイルへ反映されます。")
                .arg(tracks(changed)),
            7000);
    else if (!kept.empty())
        window_.show_status(
            vellora::tr("The selected tracks already contain those values.", "選択曲は既に同じ内容です。"),
            7000);
    // Returns the number of records whose text values changed, or 0 when no value was kept.
    return changed;
}

// Auto-numbering and title suffixes --------------------------------------------------------------

void TagWorkflow::auto_number_tracks()
{
    // The rows shown, in the order shown: a filter numbers only what it shows.
    const QList<int> rows = window_.track_filter().shown_rows();
    const int count = int(rows.size());
    if (count == 0) {
        window_.show_status(vellora::tr("There are no tracks to number.", "付番する曲がありません。"), 4000);
        return;
    }
    const std::optional<AutoNumberResult> result = window_.dialogs().ask_auto_number(&window_);
    if (!result)
        return;
    window_.model().auto_number(result->disc_number, result->first_track_number, rows);
    window_.table().selectAll();
    const QString disc = two_digits(result->disc_number);
    const QString first = two_digits(result->first_track_number);
    // Computed in qint64 so that the sum cannot overflow. For example, first track 1 over 12 rows
    // gives "01"–"12".
    const QString last = two_digits(qint64(result->first_track_number) + count - 1);
    window_.show_status(
        vellora::tr("Set Disc %1 and Track %2–%3. Save tags to write the changes to the files.",
                    "Disc %1、Track %2～%3 を設定しました。タグを保存するとファイルへ反映されます。")
            .arg(disc, first, last),
        6000);
}

void TagWorkflow::append_title_suffix()
{
    const QList<int> rows = window_.selected_or_current_rows();
    if (rows.isEmpty()) {
        window_.dialogs().inform(
            &window_, vellora::tr("Title Suffix", "タイトル接尾辞"),
            vellora::tr(
                "Select the tracks whose titles you want to change first.\nUse Ctrl+A to select every track.",
                "先に、タイトルを変更する曲を選択してください。\n全曲を対象にする場合は Ctrl+A "
                "を使用できます。"));
        return;
    }
    const std::optional<TitleSuffixResult> result = window_.dialogs().ask_title_suffix(
        &window_, int(rows.size()), title_suffixes_, title_suffix_insert_space_);
    if (!result)
        return;
    // The insert-space choice is stored before applying, so it persists even if apply_title_suffix
    // then throws.
    title_suffix_insert_space_ = result->insert_space;
    window_.settings().setValue(QString::fromLatin1(key::TITLE_SUFFIX_INSERT_SPACE),
                                title_suffix_insert_space_);

    int changed = 0;
    // apply_title_suffix may throw invalid_argument. Its message is shown as it stands, and
    // nothing else happens.
    try {
        changed =
            window_.model().apply_title_suffix(rows, result->suffix, title_suffixes_, result->insert_space);
    } catch (const std::invalid_argument &error) {
        window_.dialogs().warn(&window_, vellora::tr("Title Suffix", "タイトル接尾辞"),
                               QString::fromUtf8(error.what()));
        return;
    }
    window_.playback().show_current_track_if_among(rows);
    // The suffix is trimmed only for the message. The model receives it as typed.
    const QString suffix = result->suffix.trimmed();
    if (changed > 0)
        window_.show_status(
            vellora::tr("Added %2 to the titles of %1. Use Save Tags to write the changes to the files.",
                        "%1のタイトル末尾に %2 を付加しました。「タグを保存」でファイルへ反映されます。")
                .arg(tracks(changed), suffix),
            7000);
    else
        window_.show_status(
            vellora::tr("The selected tracks already use %1.", "選択曲には既に %1 が設定されています。")
                .arg(suffix),
            5000);
}

// The two lists -----------------------------------------------------------------------------------

void TagWorkflow::configure_title_suffixes()
{
    const std::optional<QStringList> result = window_.dialogs().ask_title_suffixes(&window_, title_suffixes_);
    if (!result)
        return;
    // The list is normalised before it is stored, and the reported count is taken after
    // normalising.
    title_suffixes_ = normalize_title_suffixes(*result);
    window_.settings().setValue(QString::fromLatin1(key::TITLE_SUFFIXES), title_suffixes_);
    window_.show_status(vellora::tr("Saved %1 title suffixes.", "タイトル接尾辞を %1 件保存しました。")
                            .arg(title_suffixes_.size()),
                        5000);
}

void TagWorkflow::configure_genre_suggestions()
{
    const std::optional<QStringList> result =
        window_.dialogs().ask_genre_suggestions(&window_, genre_suggestions_);
    if (!result)
        return;
    genre_suggestions_ = normalize_genre_suggestions(*result);
    window_.settings().setValue(QString::fromLatin1(key::GENRE_SUGGESTIONS), genre_suggestions_);
    // The table receives the new list right away, so cell editors offer it without a restart.
    _apply_genre_suggestions();
    window_.show_status(vellora::tr("Saved %1 genre suggestions.", "ジャンル候補を %1 件保存しました。")
                            .arg(genre_suggestions_.size()),
                        5000);
}

void TagWorkflow::_apply_genre_suggestions()
{
    window_.table().set_genre_suggestions(genre_suggestions_);
}

// Tag columns --------------------------------------------------------------------------------------

void TagWorkflow::configure_tag_columns()
{
    // The open editor commits before the dialog reads anything, and focus returns to the table so
    // that no editor stays open over columns that may be removed.
    commit_open_editor(window_.table()); // an open cell editor commits its text first
    window_.table().setFocus();
    const std::optional<TagColumnSettingsResult> result =
        window_.dialogs().ask_tag_columns(&window_, tag_columns_, bulk_tag_keys_);
    if (!result)
        return;
    // The round trip through JSON runs the dialog's columns through the same normalisation as the
    // stored settings.
    tag_columns_ = normalize_tag_columns(tag_columns_to_json(result->columns));
    // The bulk keys are normalised against the new columns, which drops keys whose column is gone.
    bulk_tag_keys_ = normalize_bulk_tag_keys(key_list(result->bulk_keys), tag_columns_);
    window_.settings().setValue(QString::fromLatin1(key::TABLE_COLUMNS),
                                settings_json_text(tag_columns_to_json(tag_columns_)));
    window_.settings().setValue(QString::fromLatin1(key::BULK_EDIT_TAGS),
                                settings_json_text(key_list(bulk_tag_keys_)));
    // Clearing the saved header state stops a layout recorded for the old columns from being
    // applied to the new ones.
    window_.settings().setValue(QString::fromLatin1(key::HEADER_STATE), QString());
    window_.model().set_tag_columns(tag_columns_);
    QHeaderView &header = *window_.table().horizontalHeader();
    // Moving each logical section back to its own visual position restores model order. For
    // example, logical 2 shown at position 0 moves to position 2.
    for (int logical = 0; logical < window_.model().columnCount(); ++logical)
        header.moveSection(header.visualIndex(logical), logical);
    // Widths are applied after the column reset so that they fall on the right sections.
    // Retranslating then refreshes the headings, including any new Japanese names.
    window_.apply_table_column_widths();
    window_.model().retranslate();
    window_.show_status(
        vellora::tr("Updated %1 displayed tag columns.", "表示するタグ列を %1 件に更新しました。")
            .arg(tag_columns_.size()),
        5000);
}

} // namespace vellora
