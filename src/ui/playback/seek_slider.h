#pragma once

#include "ui/widgets/backdrop.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPolygonF>
#include <QSlider>
#include <QString>
#include <QStyle>

#include <vector>

namespace vellora {

// The seek bar: a horizontal slider that draws a faint trace of the playing audio inside its groove
// (an oscilloscope line or a spectrum, values from visualizer_values()) and seeks at once where the
// groove is clicked. A press on the handle drags it as in any slider.
class SeekSlider : public QSlider
{
    Q_OBJECT

public:
    static constexpr int MINIMUM_HEIGHT = 34;
    static constexpr int TRACE_ALPHA = 92;
    static constexpr double TRACE_WIDTH = 1.15;

    explicit SeekSlider(QWidget *parent = nullptr);

    // "off" also drops the values.
    void set_visualizer_mode(const QString &mode);
    // false also drops the values.
    void set_visualizer_active(bool active);
    void set_visualizer_values(std::vector<double> values);
    // Ignored when the text is not a colour.
    void set_visualizer_color(const QString &color);

    const QString &visualizer_mode() const { return _visualizer_mode; }
    bool visualizer_active() const { return _visualizer_active; }
    const std::vector<double> &visualizer_values() const { return _visualizer_values; }
    QColor visualizer_color() const { return _visualizer_color; }
    // Whether a trace is drawn: active, a mode other than "off", and values to draw.
    bool trace_visible() const;
    const Backdrop &backdrop() const { return _backdrop; }

Q_SIGNALS:
    void seekRequested(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void sliderChange(SliderChange change) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void paint_trace();
    void paint_slider();
    // The handle's rectangle when it stands at the value given.
    // Repaints the handle's old and new places when it moved.
    void repaint_handle();
    QRect handle_rect(int value) const;
    // Pixels around the handle's rectangle repainted with it when it moves (its antialiased edge).
    static constexpr int HANDLE_MARGIN = 2;

    QString _visualizer_mode = QStringLiteral("waveform");
    bool _visualizer_active = false;
    std::vector<double> _visualizer_values;
    QImage _trace_image;       // the trace's line
    bool _trace_drawn = false; // whether the image holds the line of the current values
    QPolygonF _trace_line;     // its points, in the image's pixels
    int _drawn_value = 0;      // the value the handle was last drawn at
    QColor _visualizer_color = QColor(QStringLiteral("#75c9ff"));
    // What the groove and the handle's drawing depends on, and the drawing kept for it.
    struct SliderLook
    {
        QSize size;
        qreal ratio = 0;
        QRect handle;
        QStyle::State state;
        QStyle::SubControls controls;
        QStyle::SubControls active;
        qint64 palette = 0;
        const QStyle *style = nullptr;
        bool operator==(const SliderLook &) const = default;
    };
    SliderLook _slider_look;
    // What the handle's place along the slider depends on, and the place it was measured for.
    struct HandleTrack
    {
        QSize size;
        int minimum = 0;
        int maximum = 0;
        bool inverted = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        const QStyle *style = nullptr;
        bool operator==(const HandleTrack &) const = default;
    };
    mutable HandleTrack _handle_track;
    mutable QRect _handle_start; // the handle's rectangle at the start of its span
    mutable int _handle_span = 0;
    mutable bool _handle_upside_down = false;
    QPixmap _slider_picture;
    // The handle moves and the trace changes many times a second: those repaints paint the slider
    // alone over what lies behind it.
    Backdrop _backdrop{*this};
};

} // namespace vellora
