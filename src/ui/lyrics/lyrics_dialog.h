#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;

namespace vellora {

// The unsynchronised lyrics of one track. Read-only it is the window's single viewer that follows
// the playing track; editable it is a modal editor whose text the caller takes when accepted.
class LyricsDialog : public QDialog
{
    Q_OBJECT

public:
    LyricsDialog(const QString &track_title, const QString &lyrics, bool editable, QWidget *parent = nullptr);

    // The text exactly as typed, line breaks included.
    QString lyrics() const;
    // Shows another track in the same window, scrolled back to the top.
    void set_track(const QString &track_title, const QString &lyrics);

    bool editable() const { return editable_; }
    QLabel *title_label() const { return title_label_; }
    QLabel *mode_label() const { return mode_label_; }
    QPlainTextEdit *editor() const { return editor_; }
    QDialogButtonBox *buttons() const { return buttons_; }

private:
    const bool editable_;
    QLabel *title_label_;
    QLabel *mode_label_;
    QPlainTextEdit *editor_;
    QDialogButtonBox *buttons_;
};

} // namespace vellora
