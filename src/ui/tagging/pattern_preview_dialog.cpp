/*
 * Builds the frame the pattern dialogs share, in two steps: the constructor lays out the
 * explanation, the editable pattern box with its presets and the status line, and a subclass then
 * calls finish, which adds the read-only preview table and the button row and ties the box to
 * update_preview. Because finish sets the starting text after making that connection and then
 * calls update_preview once more, the preview is filled before the dialog first shows. The
 * accessors read and change the box, the status line and the OK button afterwards.
 */
#include "ui/tagging/pattern_preview_dialog.h"

#include "core/i18n.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

PatternPreviewDialog::PatternPreviewDialog(const QString &title, QSize size, const QString &explanation,
                                           const QStringList &presets, QWidget *parent)
    : QDialog(parent), presets_(presets)
{
    setWindowTitle(title);
    resize(size);
    auto *layout = new QVBoxLayout(this);
    auto *explanation_label = new QLabel(explanation);
    explanation_label->setWordWrap(true);
    layout->addWidget(explanation_label);

    auto *pattern_row = new QHBoxLayout();
    auto *pattern_label = new QLabel(vellora::tr("Pattern:", "パターン:"));
    pattern_box_ = new QComboBox();
    pattern_box_->setEditable(true);
    // NoInsert keeps typed patterns out of the preset list, so pressing Enter adds no entry.
    pattern_box_->setInsertPolicy(QComboBox::NoInsert);
    pattern_box_->addItems(presets);
    pattern_box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pattern_box_->setAccessibleName(vellora::tr("Pattern", "パターン"));
    pattern_label->setBuddy(pattern_box_);
    pattern_row->addWidget(pattern_label);
    pattern_row->addWidget(pattern_box_, 1);
    layout->addLayout(pattern_row);

    status_ = new QLabel();
    status_->setObjectName(u"mutedLabel"_s);
    status_->setWordWrap(true);
    layout->addWidget(status_);
}

void PatternPreviewDialog::finish(QAbstractItemModel *model, int column_width, QPushButton *extra,
                                  const QString &initial_pattern)
{
    // The constructor installed a QVBoxLayout as the dialog's layout, so this cast holds as long
    // as finish runs after it and the layout is not replaced.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    view_ = new QTableView();
    view_->setModel(model);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setDefaultSectionSize(column_width);
    view_->setAccessibleName(vellora::tr("Preview", "プレビュー"));
    layout->addWidget(view_, 1);

    auto *buttons = new QHBoxLayout();
    if (extra)
        buttons->addWidget(extra);
    buttons->addStretch();
    ok_ = new QPushButton(vellora::tr("OK", "OK"));
    auto *cancel = new QPushButton(vellora::tr("Cancel", "キャンセル"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(pattern_box_, &QComboBox::editTextChanged, this, [this] { update_preview(); });
    // With an empty initial pattern the first preset is used; value(0) gives an empty string when
    // there are no presets, so the box then starts blank.
    pattern_box_->setEditText(initial_pattern.isEmpty() ? presets_.value(0) : initial_pattern);
    // Called directly so the preview is filled even when setting the text emitted no change.
    update_preview();
}

QString PatternPreviewDialog::pattern() const
{
    // Surrounding whitespace is trimmed, so a pattern typed with trailing spaces comes back
    // without them.
    return pattern_box_->currentText().trimmed();
}

void PatternPreviewDialog::set_pattern(const QString &pattern)
{
    pattern_box_->setEditText(pattern);
}

void PatternPreviewDialog::set_status(const QString &text)
{
    status_->setText(text);
}

void PatternPreviewDialog::set_ok_enabled(bool enabled)
{
    // Only valid once finish has created the OK button.
    ok_->setEnabled(enabled);
}

} // namespace vellora
