#pragma once

#include <QDialog>

class QAbstractItemModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace vellora {

// The frame both pattern dialogs share: an explanation, an editable pattern box with presets, a status
// line, a read-only preview table, and OK / Cancel with room for one more button at the left. A
// subclass builds its preview model, calls `finish`, and refreshes the preview in `update_preview`,
// which runs whenever the pattern text changes.
class PatternPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    QString pattern() const;
    // Sets the pattern text as if typed; the preview follows at once.
    void set_pattern(const QString &pattern);

    QComboBox *pattern_box() const { return pattern_box_; }
    QTableView *preview_view() const { return view_; }
    QPushButton *ok_button() const { return ok_; }
    QLabel *status_label() const { return status_; }

protected:
    PatternPreviewDialog(const QString &title, QSize size, const QString &explanation,
                         const QStringList &presets, QWidget *parent);

    // Shows `model` in the preview table, puts `extra` (when given) left of OK / Cancel, and starts with
    // `initial_pattern` (the first preset when it is empty).
    void finish(QAbstractItemModel *model, int column_width, QPushButton *extra,
                const QString &initial_pattern);
    virtual void update_preview() = 0;

    void set_status(const QString &text);
    void set_ok_enabled(bool enabled);

private:
    QStringList presets_;
    QComboBox *pattern_box_;
    QLabel *status_;
    QTableView *view_ = nullptr;
    QPushButton *ok_ = nullptr;
};

} // namespace vellora
