#pragma once

#include <QPushButton>

namespace vellora {

// A push button whose text wraps onto more lines, at spaces, when the button is narrower than
// its text, so that a narrow panel never cuts it; it asks its layout for the height the lines
// need at its current width. text() stays the text as set.
class WrappingPushButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    // The text broken into lines that fit `width` pixels of label (words never split).
    QString wrapped_text(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize size_for_text(const QString &text) const;
    int chrome_width() const; // what borders and padding take beside the label
    QString shown_text() const;

    QString last_shown_;
};

} // namespace vellora
