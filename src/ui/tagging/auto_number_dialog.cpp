/*
 * A modal dialog that asks for a disc number (1–999) and a first track number (1–9999), both
 * starting at 1 and shown zero-padded by PaddedSpinBox. Apply accepts and Cancel rejects. The
 * owner reads the two values through disc_number and first_track_number after exec returns.
 */
#include "ui/tagging/auto_number_dialog.h"

#include "core/i18n.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellora {

QString PaddedSpinBox::textFromValue(int value) const
{
    // Pads only up to two digits: 1 shows as "01", 12 as "12", 123 stays "123".
    return QString::number(value).rightJustified(2, u'0');
}

int PaddedSpinBox::valueFromText(const QString &text) const
{
    // Reverses the padding: "07" and " 7 " both give 7, because leading zeros and spaces do not
    // change toInt's result.
    return text.trimmed().toInt();
}

AutoNumberDialog::AutoNumberDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(vellora::tr("Auto-number Disc / Track", "Disc / Track 自動連番"));
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(vellora::tr(
        "Numbers are assigned in the currently displayed order.\nThe same value is applied to Disc and Disc "
        "Total for "
        "every track.",
        "現在表示されている曲順で付番します。\nDisc番号とDisc合計には、同じ番号が全曲へ設定されます。"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto *form = new QFormLayout();
    disc_ = new PaddedSpinBox();
    // The minimum is 1, so a disc or track number of 0 cannot be chosen.
    disc_->setRange(1, 999);
    disc_->setValue(1);
    first_track_ = new PaddedSpinBox();
    first_track_->setRange(1, 9999);
    first_track_->setValue(1);
    form->addRow(vellora::tr("Disc number:", "Disc番号:"), disc_);
    form->addRow(vellora::tr("First track number:", "Track開始番号:"), first_track_);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *apply = new QPushButton(vellora::tr("Apply", "付番する"));
    auto *cancel = new QPushButton(vellora::tr("Cancel", "キャンセル"));
    // Apply is the default button, so Enter in either spin box accepts the dialog.
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

} // namespace vellora
