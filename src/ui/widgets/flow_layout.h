#pragma once

#include <QLayout>
#include <QList>

namespace vellora {

// Lays its widgets out in a row and wraps them onto further rows when the width runs out; each
// row is aligned to the right. Hidden widgets take no room. Every widget keeps at least its size
// hint, so no text is ever cut.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // How many rows the last layout used.
    int row_count() const { return rows_; }

private:
    // Places the items in `rect` (only measures when `apply` is false); returns the height used.
    int arrange(const QRect &rect, bool apply, int *rows = nullptr) const;
    int gap() const;

    QList<QLayoutItem *> items_;
    int rows_ = 0;
};

} // namespace vellora
