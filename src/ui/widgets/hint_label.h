#pragma once

#include <QLabel>

namespace vellora {

// A label for a line of hints separated by " / " (or the full-width "　／　"). When the line does
// not fit, it wraps between hints rather than inside one, so no hint is split across lines; a
// single hint wider than the label wraps at its own word breaks. It asks its layout for the
// height its lines need at its current width.
class HintLabel : public QLabel
{
    Q_OBJECT

public:
    explicit HintLabel(QWidget *parent = nullptr);

    // The lines the text takes at a content width, separators kept at the end of a broken line.
    QStringList lines_for_width(int width) const;

    // The height the text takes at a widget width, borders and margins included.
    int height_for(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int text_height(const QStringList &lines, int width) const;
    int current_height() const;

    int last_height_ = -1;
};

} // namespace vellora
