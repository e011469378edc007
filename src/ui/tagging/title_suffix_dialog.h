#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;

namespace vellora {

// Chooses the suffix to put at the end of the selected titles and whether a space goes before it.
class TitleSuffixDialog : public QDialog
{
    Q_OBJECT

public:
    TitleSuffixDialog(int track_count, const QStringList &suffixes, bool insert_space,
                      QWidget *parent = nullptr);

    QString selected_suffix() const;
    bool inserts_space() const;

    QComboBox *suffix_box() const { return suffix_box_; }
    QCheckBox *space_check() const { return space_check_; }
    QLabel *preview_label() const { return preview_; }

private:
    void update_preview();

    QComboBox *suffix_box_;
    QCheckBox *space_check_;
    QLabel *preview_;
};

} // namespace vellora
