#include "ui/window/about_dialog.h"

#include "ui/window/five_click_label.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

AboutDialog::AboutDialog(const QString &version, QWidget *parent)
    : QDialog(parent), product_label_(new FiveClickLabel(u"Vellora"_s))
{
    setWindowTitle(u"About Vellora"_s);
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(12);

    product_label_->setObjectName(u"titleLabel"_s);
    product_label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(product_label_);
    connect(product_label_, &FiveClickLabel::activated, this, &AboutDialog::secretActivated);

    const QStringList lines = {
        u"Version "_s + version,
        u"Windows x64 Edition"_s,
        QString(),
        u"Designed for high-quality playback, playlist management,"_s,
        u"and efficient audio metadata editing."_s,
        QString(),
        u"Made by Kestrelwood Consulting."_s,
    };
    auto *details = new QLabel(lines.join(u'\n'));
    details->setAlignment(Qt::AlignCenter);
    details->setWordWrap(true);
    layout->addWidget(details);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(u"Close"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace vellora
