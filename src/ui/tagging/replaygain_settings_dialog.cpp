/*
 * Shows the ReplayGain playback settings for editing and hands back the chosen values. The
 * constructor copies each field of the given settings into a control: the mode into a combo whose
 * item data are mode names from replaygain_mode_name, the pre-amp and the fallback gain into
 * decibel spin boxes, and clipping prevention into a check box. settings() reads the controls back
 * into a new ReplayGainSettings, turning the current item's data back into a mode with
 * replaygain_mode_from_name. The dialog stores nothing itself.
 */
#include "ui/tagging/replaygain_settings_dialog.h"

#include "core/i18n.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace vellora {

namespace {

// Both gain fields use this spin box: -24 to +24 dB in steps of 0.5 with one decimal;
// QDoubleSpinBox clamps a value outside the range, so 30 shows as 24.0 dB.
QDoubleSpinBox *decibel_spin(double value, QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(-24.0, 24.0);
    spin->setSingleStep(0.5);
    spin->setDecimals(1);
    spin->setSuffix(QStringLiteral(" dB"));
    spin->setValue(value);
    return spin;
}

} // namespace

ReplayGainSettingsDialog::ReplayGainSettingsDialog(const ReplayGainSettings &settings, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(vellora::tr("ReplayGain", "リプレイゲイン"));
    mode_ = new QComboBox(this);
    mode_->addItem(vellora::tr("Off", "オフ"), replaygain_mode_name(ReplayGainMode::Off));
    mode_->addItem(vellora::tr("Track", "トラック"), replaygain_mode_name(ReplayGainMode::Track));
    mode_->addItem(vellora::tr("Album", "アルバム"), replaygain_mode_name(ReplayGainMode::Album));
    mode_->addItem(vellora::tr("Smart (album in order, track in shuffle)",
                               "スマート（順番再生はアルバム、シャッフルはトラック）"),
                   replaygain_mode_name(ReplayGainMode::Smart));
    // The current item is found by the stored mode name, not by position; a name that matches no
    // item gives index -1 and leaves the combo with no current item.
    mode_->setCurrentIndex(mode_->findData(replaygain_mode_name(settings.mode)));
    preamp_ = decibel_spin(settings.preamp_db, this);
    clipping_ = new QCheckBox(vellora::tr("Prevent clipping by the peak", "ピークでクリップを防ぐ"), this);
    clipping_->setChecked(settings.prevent_clipping);
    fallback_ = decibel_spin(settings.fallback_db, this);

    auto *form = new QFormLayout;
    form->addRow(vellora::tr("ReplayGain", "リプレイゲイン"), mode_);
    form->addRow(vellora::tr("Pre-amp", "プリアンプ"), preamp_);
    // An empty label puts the check box in the field column, under the pre-amp.
    form->addRow(QString(), clipping_);
    form->addRow(vellora::tr("Tracks without values", "値のないトラック"), fallback_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    mode_->setAccessibleName(vellora::tr("ReplayGain", "リプレイゲイン"));
    preamp_->setAccessibleName(vellora::tr("Pre-amp", "プリアンプ"));
    fallback_->setAccessibleName(vellora::tr("Tracks without values", "値のないトラック"));
    mode_->setAccessibleDescription(vellora::tr("Which stored gain playback applies, or none",
                                                "再生で使う保存済みゲイン（または使わない）"));
    preamp_->setAccessibleDescription(
        vellora::tr("Added to every track's gain", "すべてのトラックのゲインに加える値"));
    clipping_->setAccessibleDescription(vellora::tr("Lowers a gain that would push the peak above full scale",
                                                    "ピークがフルスケールを超えるゲインを下げます"));
    fallback_->setAccessibleDescription(vellora::tr("The gain of tracks that carry no ReplayGain values",
                                                    "リプレイゲイン値のないトラックのゲイン"));
}

ReplayGainSettings ReplayGainSettingsDialog::settings() const
{
    ReplayGainSettings chosen;
    // The mode comes back through its name, the inverse of how the items were filled.
    chosen.mode = replaygain_mode_from_name(mode_->currentData().toString());
    chosen.preamp_db = preamp_->value();
    chosen.prevent_clipping = clipping_->isChecked();
    chosen.fallback_db = fallback_->value();
    return chosen;
}

} // namespace vellora
