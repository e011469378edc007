#pragma once
// The "ReplayGain" setting: the mode (Off, Track, Album, Smart), the pre-amp, clipping prevention
// by the peak and the gain of tracks without values.

#include "audio/replaygain_policy.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace vellora {

class ReplayGainSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    ReplayGainSettingsDialog(const ReplayGainSettings &settings, QWidget *parent = nullptr);
    ReplayGainSettings settings() const;

    QComboBox *mode_combo() const { return mode_; }
    QDoubleSpinBox *preamp_spin() const { return preamp_; }
    QCheckBox *clipping_check() const { return clipping_; }
    QDoubleSpinBox *fallback_spin() const { return fallback_; }

private:
    QComboBox *mode_ = nullptr;
    QDoubleSpinBox *preamp_ = nullptr;
    QCheckBox *clipping_ = nullptr;
    QDoubleSpinBox *fallback_ = nullptr;
};

} // namespace vellora
