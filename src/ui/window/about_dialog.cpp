/*
 * Builds the about dialog from three parts: a centred title label that counts clicks, a centred
 * block of version, edition and description lines, and a Close button. The title label's activated
 * signal is forwarded as secretActivated. edition_text names the system from the running kernel
 * and the processor family from the architecture the build targeted.
 */
#include "ui/window/about_dialog.h"

#include "ui/window/five_click_label.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// The edition this build is: the system it was built for and its processor family ("Windows x64
// Edition" in the Windows package, "Linux x64 Edition" here).
QString edition_text()
{
    const QString kernel = QSysInfo::kernelType();
    // Three kernel types get display names; any other kernel falls back to Qt's product type.
    const QString system = kernel == u"winnt"    ? u"Windows"_s
                           : kernel == u"linux"  ? u"Linux"_s
                           : kernel == u"darwin" ? u"macOS"_s
                                                 : QSysInfo::productType();
    const QString cpu = QSysInfo::buildCpuArchitecture();
    // Any other architecture is shown as Qt names it. Example: kernel "linux" with CPU "x86_64"
    // gives "Linux x64 Edition".
    const QString arch = cpu == u"x86_64"  ? u"x64"_s
                         : cpu == u"i386"  ? u"x86"_s
                         : cpu == u"arm64" ? u"ARM64"_s
                                           : cpu;
    return system + u' ' + arch + u" Edition"_s;
}

} // namespace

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
    // A signal-to-signal connection: the dialog re-emits the label's activated as secretActivated.
    connect(product_label_, &FiveClickLabel::activated, this, &AboutDialog::secretActivated);

    // The empty strings become blank lines between groups once the list is joined with newlines.
    const QStringList lines = {
        u"Version "_s + version,
        edition_text(),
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
    // Sets the English text "Close" instead of the style's own label for the standard button.
    buttons->button(QDialogButtonBox::Close)->setText(u"Close"_s);
    // The Close button has the reject role, so rejected fires and the dialog closes through
    // reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace vellora
