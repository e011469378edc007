#pragma once

#include <QLabel>

namespace vellora {

// A plain-looking label that counts releases of the left mouse button and emits `activated` at
// every fifth one. There is no time limit between clicks; the count lives as long as the label.
class FiveClickLabel : public QLabel
{
    Q_OBJECT

public:
    static constexpr int CLICKS = 5;

    explicit FiveClickLabel(const QString &text = {}, QWidget *parent = nullptr);
    int click_count() const { return clicks_; }

Q_SIGNALS:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int clicks_ = 0;
};

} // namespace vellora
