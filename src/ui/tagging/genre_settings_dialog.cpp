/*
 * Sets up the shared text-list settings dialog for genre suggestions: genre_texts fills every
 * title, label and message the dialog shows, and the constructor passes these together with the
 * given genres after normalize_genre_suggestions. The edited list is read back through the base
 * dialog's items.
 */
#include "ui/tagging/genre_settings_dialog.h"

#include "core/i18n.h"
#include "core/settings_keys.h"

namespace vellora {

namespace {

TextListSettingsDialog::Texts genre_texts()
{
    TextListSettingsDialog::Texts t;
    t.window_title = vellora::tr("Genre Suggestion Settings", "ジャンル候補の設定");
    t.minimum_size = {520, 500};
    t.explanation = vellora::tr(
        "Edit the genre suggestions shown while typing. Their order here is the suggestion order. "
        "Drag items or use Move Up / Move Down to rearrange them. Custom genre text can still be "
        "entered directly.",
        "入力中に表示するジャンル候補を編集します。ここでの順番が候補の表示順です。ドラッグ、"
        "または「上へ」「下へ」で順番を変更できます。候補にないジャンルも引き続き直接入力できます。");
    // Called with the current number of entries, e.g. 12 gives "12 suggestions".
    t.count_text = [](int count) { return vellora::tr("%1 suggestions", "%1 件").arg(count); };
    t.prompt_label = vellora::tr("Genre:", "ジャンル:");
    t.add_title = vellora::tr("Add Genre Suggestion", "ジャンル候補を追加");
    t.edit_title = vellora::tr("Edit Genre Suggestion", "ジャンル候補を編集");
    // The three message-box titles share one string through chained assignment.
    t.empty_input_title = t.registered_title = t.empty_list_title =
        vellora::tr("Genre Suggestions", "ジャンル候補");
    t.empty_input_text = vellora::tr("Enter a genre.", "ジャンルを入力してください。");
    t.registered_text =
        vellora::tr("That genre is already registered.", "同じジャンルが既に登録されています。");
    t.empty_list_text = vellora::tr("Keep at least one non-empty genre suggestion.",
                                    "空欄ではないジャンル候補を1件以上残してください。");
    return t;
}

} // namespace

// The genres are normalized before the base dialog sees them, so its list starts from the
// normalized form.
GenreSettingsDialog::GenreSettingsDialog(const QStringList &genres, Dialogs &dialogs, QWidget *parent)
    : TextListSettingsDialog(genre_texts(), normalize_genre_suggestions(genres), dialogs, parent)
{
}

} // namespace vellora
