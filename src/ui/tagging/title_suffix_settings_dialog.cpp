/*
 * Sets up the generic list editor for title suffixes. suffix_texts supplies the wording and the
 * MAX_TITLE_SUFFIXES limit. The constructor normalises the stored suffixes before passing them in,
 * as the base constructor requires.
 */
#include "ui/tagging/title_suffix_settings_dialog.h"

#include "core/i18n.h"
#include "core/settings_keys.h"

namespace vellora {

namespace {

TextListSettingsDialog::Texts suffix_texts()
{
    TextListSettingsDialog::Texts t;
    t.window_title = vellora::tr("Title Suffix Settings", "タイトル接尾辞の設定");
    t.minimum_size = {520, 430};
    t.explanation =
        vellora::tr("Create up to 20 suffixes. Their order here is the order in the dropdown. Drag items or "
                    "use Move Up / Move Down to change the order.",
                    "接尾辞は最大20件まで登録できます。ここでの順番がドロップダウンの表示順です。ドラッグ、"
                    "または「上へ」「下へ」で順番を変更できます。");
    // The counter shows the item count against the limit, so three suffixes read as "3 / "
    // followed by MAX_TITLE_SUFFIXES.
    t.count_text = [](int count) { return QStringLiteral("%1 / %2").arg(count).arg(MAX_TITLE_SUFFIXES); };
    t.prompt_label = vellora::tr("Suffix:", "接尾辞:");
    t.add_title = vellora::tr("Add Title Suffix", "タイトル接尾辞を追加");
    t.edit_title = vellora::tr("Edit Title Suffix", "タイトル接尾辞を編集");
    // The empty-input and duplicate warnings share one title, and the empty-list and limit
    // messages share another.
    t.empty_input_title = t.registered_title = vellora::tr("Title Suffix", "タイトル接尾辞");
    t.empty_input_text = vellora::tr("Enter a suffix.", "接尾辞を入力してください。");
    t.registered_text =
        vellora::tr("That suffix is already registered.", "同じ接尾辞が既に登録されています。");
    t.empty_list_title = t.limit_title = vellora::tr("Title Suffixes", "タイトル接尾辞");
    t.empty_list_text =
        vellora::tr("Keep at least one non-empty suffix.", "空欄ではない接尾辞を1件以上残してください。");
    t.limit_text = vellora::tr("Up to 20 suffixes can be registered.", "接尾辞は最大20件まで登録できます。");
    // This limit makes the base disable Add when it is reached and refuse to save above it.
    t.limit = MAX_TITLE_SUFFIXES;
    return t;
}

} // namespace

TitleSuffixSettingsDialog::TitleSuffixSettingsDialog(const QStringList &suffixes, Dialogs &dialogs,
                                                     QWidget *parent)
    : TextListSettingsDialog(suffix_texts(), normalize_title_suffixes(suffixes), dialogs, parent)
{
}

} // namespace vellora
