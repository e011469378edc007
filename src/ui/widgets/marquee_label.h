#pragma once

#include "ui/widgets/backdrop.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

namespace vellora {

// A one-line label whose text scrolls sideways when it does not fit: 0.65 px every 40 ms, a pause
// of 25 ticks after each change and each full cycle, and a second copy 48 px behind the first.
class MarqueeLabel : public QLabel
{
    Q_OBJECT

public:
    static constexpr int INTERVAL_MS = 40;
    static constexpr double STEP = 0.65;
    static constexpr int GAP = 48;
    static constexpr int PAUSE_TICKS = 25;

    explicit MarqueeLabel(const QString &text = {}, QWidget *parent = nullptr);

    void set_text(const QString &text);
    bool is_overflowing() const;
    double scroll_offset() const { return offset_; }
    bool is_animating() const { return timer_.isActive(); }
    const Backdrop &backdrop() const { return backdrop_; }

    // One step of the animation, one INTERVAL_MS of it (the timer runs the steps; tests may too).
    void tick();
    // How many steps the timer runs at its next wakeup: up to the next one that moves the text on
    // screen.
    int due_ticks() const { return due_ticks_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRect content_rect() const;
    int text_width() const;
    const QPixmap &text_picture(const QRect &area) const;
    void synchronize();
    int ticks_until_visible_change() const;
    void run_due_ticks();
    void schedule_ticks();

    mutable QString measured_text_;
    mutable QFont measured_font_;
    mutable int measured_width_ = -1;
    mutable QPixmap picture_;
    mutable QString picture_text_;
    mutable QFont picture_font_;
    mutable QColor picture_color_;

    QTimer timer_;
    Backdrop backdrop_{*this};
    double offset_ = 0;
    int pause_ = PAUSE_TICKS;
    int due_ticks_ = 1;
};

} // namespace vellora
