#pragma once

#include <QScrollArea>

namespace vellora {

// A scroll area that never scrolls sideways: its content always takes the viewport's width.
class VerticalScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit VerticalScrollArea(QWidget *parent = nullptr);
    void set_content(QWidget *widget);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit_width();
    void fit_width_later();
};

} // namespace vellora
