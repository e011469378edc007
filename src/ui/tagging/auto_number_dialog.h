#pragma once

#include <QDialog>
#include <QSpinBox>

namespace vellora {

// An integer spin box that shows its value zero-padded to at least two digits (1 as 01).
class PaddedSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
};

// Asks for the disc number and the first track number to number the playlist with.
class AutoNumberDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AutoNumberDialog(QWidget *parent = nullptr);

    int disc_number() const { return disc_->value(); }
    int first_track_number() const { return first_track_->value(); }
    PaddedSpinBox *disc_box() const { return disc_; }
    PaddedSpinBox *first_track_box() const { return first_track_; }

private:
    PaddedSpinBox *disc_;
    PaddedSpinBox *first_track_;
};

} // namespace vellora
