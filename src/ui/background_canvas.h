#pragma once

#include <QWidget>

namespace vellora {

// The window's central widget: the theme's canvas colour under a veil of the theme's smoke.
class BackgroundCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit BackgroundCanvas(QWidget *parent = nullptr);
    void set_theme(const QString &theme);
    const QString &theme() const { return theme_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString theme_ = QStringLiteral("dark");
};

} // namespace vellora
