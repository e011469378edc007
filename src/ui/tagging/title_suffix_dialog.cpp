/*
 * Asks which configured title suffix to add to the selected tracks and whether a half-width space
 * goes before it. The caller reads selected_suffix and inserts_space after acceptance. A preview
 * label, refreshed whenever the suffix or the checkbox changes, shows a sample title with the
 * result.
 */
#include "ui/tagging/title_suffix_dialog.h"

#include "core/i18n.h"
#include "core/settings_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

TitleSuffixDialog::TitleSuffixDialog(int track_count, const QStringList &suffixes, bool insert_space,
                                     QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(vellora::tr("Add title suffix", "タイトル接尾辞を付加"));
    setMinimumWidth(430);
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(vellora::tr("Choose the suffix to add to the selected %1.",
                                               "選択した %1のタイトル末尾へ付加する文字を選んでください。")
                                       .arg(tracks(track_count)));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto *form = new QFormLayout();
    suffix_box_ = new QComboBox();
    // The box is not editable, so only suffixes from the configured list can be chosen.
    suffix_box_->setEditable(false);
    suffix_box_->setMinimumWidth(260);
    // The list is normalised before display, with the same function the settings dialog uses on
    // the list it edits.
    suffix_box_->addItems(normalize_title_suffixes(suffixes));
    form->addRow(vellora::tr("Suffix:", "接尾辞:"), suffix_box_);
    layout->addLayout(form);

    space_check_ = new QCheckBox(
        vellora::tr("Insert a half-width space before the suffix", "接尾辞の手前に半角スペースを入れる"));
    // The checkbox starts from the value the caller passes in.
    space_check_->setChecked(insert_space);
    layout->addWidget(space_check_);

    preview_ = new QLabel();
    preview_->setObjectName(u"mutedLabel"_s);
    layout->addWidget(preview_);
    auto *note =
        new QLabel(vellora::tr("An existing configured suffix at the end of a title will be replaced.",
                               "タイトル末尾に設定済みの接尾辞がある場合は、選択した接尾辞へ置き換えます。"));
    note->setObjectName(u"mutedLabel"_s);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *add = new QPushButton(vellora::tr("Add", "付加する"));
    auto *cancel = new QPushButton(vellora::tr("Cancel", "キャンセル"));
    add->setDefault(true);
    connect(add, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(suffix_box_, &QComboBox::currentIndexChanged, this, &TitleSuffixDialog::update_preview);
    connect(space_check_, &QCheckBox::toggled, this, &TitleSuffixDialog::update_preview);
    // Called once here so the label is filled before the first change.
    update_preview();
}

QString TitleSuffixDialog::selected_suffix() const
{
    return suffix_box_->currentText().trimmed();
}

bool TitleSuffixDialog::inserts_space() const
{
    return space_check_->isChecked();
}

void TitleSuffixDialog::update_preview()
{
    // The sample title is fixed. Suffix "(Live)" with the space checked shows "Preview: Song Title
    // (Live)".
    preview_->setText(vellora::tr("Preview: ", "プレビュー: ") + u"Song Title"_s +
                      (inserts_space() ? u" "_s : QString()) + selected_suffix());
}

} // namespace vellora
