#pragma once

#include <QDialog>

namespace vellora {

class FiveClickLabel;

// The product, its version and its maker. Five clicks on the product name emit `secretActivated`
// (the window opens the background-image options then). English only.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(const QString &version, QWidget *parent = nullptr);
    FiveClickLabel *product_label() const { return product_label_; }

Q_SIGNALS:
    void secretActivated();

private:
    FiveClickLabel *product_label_;
};

} // namespace vellora
