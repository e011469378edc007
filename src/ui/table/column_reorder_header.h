#pragma once

#include <QHeaderView>

#include <optional>

namespace vellora {

// A header whose sections are dragged to reorder the columns, with a high-contrast guide line
// where the column will land.
class ColumnReorderHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit ColumnReorderHeader(QWidget *parent = nullptr);

    std::optional<int> guide_x() const { return guide_x_; }
    void set_sections_movable(bool movable);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void clear_guide();

    std::optional<QPoint> press_position_;
    int pressed_section_ = -1;
    std::optional<int> guide_x_;
};

} // namespace vellora
