#pragma once

#include <QLabel>

namespace vellora {

// A label that wraps its text at word breaks onto at most a given number of lines and ends the
// last one with "…" when the rest does not fit, so that it never asks for more height than those
// lines. text() stays the whole text (what a screen reader hears); when part of it is left out,
// the tooltip shows all of it.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(int max_lines = 2, QWidget *parent = nullptr);

    // The lines shown at the label's present width.
    QStringList shown_lines() const;
    bool is_elided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The lines the text takes at a content width; `elided` tells whether text was left out.
    QStringList lines_for(int width, bool *elided) const;
    int extra_width() const;
    int extra_height() const;

    int max_lines_;
};

} // namespace vellora
