// The seek bar on its own: a click on the groove seeks at once, a press on the handle drags, and
// the trace lies inside the groove's box in both modes (screenshots saved for a look).
#include "audio/visualizer.h"
#include "ui/playback/seek_slider.h"
#include "ui/playback/trace_line.h"
#include "ui/window/style.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

class Slider : public SeekSlider
{
public:
    using SeekSlider::SeekSlider;
    QRect sub_control(QStyle::SubControl control)
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, control, this);
    }
};

class SeekSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.setStyleSheet(build_stylesheet(u"dark"_s));
        frame.resize(420, 50);
        slider.setGeometry(10, 8, 400, 34);
        slider.setRange(0, 1000);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    QWidget frame;
    Slider slider{&frame};
};

TEST_F(SeekSliderTest, AClickOnTheGrooveSeeksAtOnce)
{
    QSignalSpy seeks(&slider, &SeekSlider::seekRequested);
    const QRect groove = slider.sub_control(QStyle::SC_SliderGroove);
    const int y = groove.center().y();

    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(groove.right(), y));
    EXPECT_EQ(slider.value(), 1000);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(groove.left(), y));
    EXPECT_EQ(slider.value(), 0);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(groove.center().x(), y));
    EXPECT_NEAR(slider.value(), 500, 5);
    ASSERT_EQ(seeks.size(), 3);
    EXPECT_EQ(seeks[0][0].toInt(), 1000);
    EXPECT_EQ(seeks[1][0].toInt(), 0);
    EXPECT_EQ(seeks[2][0].toInt(), slider.value());
    EXPECT_FALSE(slider.isSliderDown());

    // Another button is an ordinary slider's business: no seek.
    QTest::mouseClick(&slider, Qt::RightButton, {}, QPoint(groove.right(), y));
    EXPECT_EQ(seeks.size(), 3);

    // An inverted slider maps the same click to the other end.
    slider.setInvertedAppearance(true);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(groove.right() - 1, y));
    EXPECT_EQ(slider.value(), 0);
}

TEST_F(SeekSliderTest, APressOnTheHandleStartsADrag)
{
    QSignalSpy seeks(&slider, &SeekSlider::seekRequested);
    slider.setValue(500);
    const QPoint handle = slider.sub_control(QStyle::SC_SliderHandle).center();
    QTest::mousePress(&slider, Qt::LeftButton, {}, handle);
    EXPECT_TRUE(slider.isSliderDown());
    EXPECT_EQ(slider.value(), 500);
    QTest::mouseMove(&slider, handle + QPoint(100, 0));
    EXPECT_GT(slider.value(), 700);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, handle + QPoint(100, 0));
    EXPECT_FALSE(slider.isSliderDown());
    EXPECT_TRUE(seeks.isEmpty());
}

// Pixels where two grabs of the slider differ.
QRect changed_area(const QImage &with, const QImage &without, int *count)
{
    QRect area;
    *count = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                area |= QRect(x, y, 1, 1);
                ++*count;
            }
    return area;
}

TEST_F(SeekSliderTest, TheTraceIsDrawnInsideTheGrooveInBothModes)
{
    slider.setValue(300);
    slider.set_visualizer_color(u"#ffd36e"_s);
    slider.set_visualizer_color(u"not a colour"_s);
    EXPECT_EQ(slider.visualizer_color(), QColor(u"#ffd36e"_s));
    const QImage plain = slider.grab().toImage();

    std::vector<float> block(4096);
    for (std::size_t k = 0; k < block.size(); ++k)
        block[k] = static_cast<float>(0.6 * std::sin(2.0 * std::numbers::pi * 3.0 * k / 4096.0) +
                                      0.2 * std::sin(2.0 * std::numbers::pi * 40.0 * k / 4096.0));
    const int points = visualizer_point_count(slider.width());
    // The box the trace must stay in: 3 px in from the sides, 4 px from top and bottom, and the
    // pen's half width with its antialiasing around it.
    const QRect box = slider.rect().adjusted(3, 4, -3, -4).adjusted(-2, -2, 2, 2);
    for (const QString &mode : {u"waveform"_s, u"spectrum"_s}) {
        SCOPED_TRACE(mode.toStdString());
        slider.set_visualizer_mode(mode);
        slider.set_visualizer_active(true);
        slider.set_visualizer_values(visualizer_values(block, mode, 44100, points));
        ASSERT_TRUE(slider.trace_visible());
        const QImage traced = slider.grab().toImage();
        frame.grab().save(QDir::temp().filePath(u"vellora-seek-slider-"_s + mode + u".png"_s));
        int count = 0;
        const QRect area = changed_area(traced, plain, &count);
        EXPECT_GT(count, slider.width() / 2) << "no trace";
        EXPECT_TRUE(box.contains(area))
            << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        // The line runs from the left edge of the box to its right edge.
        EXPECT_LE(area.left(), 4);
        EXPECT_GE(area.right(), slider.width() - 5);

        // Switched off, the trace is gone with its values.
        slider.set_visualizer_active(false);
        EXPECT_TRUE(slider.visualizer_values().empty());
        changed_area(slider.grab().toImage(), plain, &count);
        EXPECT_EQ(count, 0);
    }

    // A flat line of silence: along the bottom in the spectrum; in the waveform through the centre,
    // where the groove lies over it.
    const QRectF inner = QRectF(slider.rect()).adjusted(3, 4, -3, -4);
    const QRect groove = slider.sub_control(QStyle::SC_SliderGroove);
    for (const QString &mode : {u"spectrum"_s, u"waveform"_s}) {
        SCOPED_TRACE(mode.toStdString());
        slider.set_visualizer_mode(mode);
        slider.set_visualizer_active(true);
        slider.set_visualizer_values(std::vector<double>(96, 0.0));
        int count = 0;
        const QRect area = changed_area(slider.grab().toImage(), plain, &count);
        if (mode == u"spectrum") {
            EXPECT_GT(count, slider.width() / 2);
            EXPECT_LE(std::abs(area.center().y() - inner.bottom()), 2.0);
            EXPECT_LE(area.height(), 4);
        } else {
            EXPECT_TRUE(area.isEmpty() ||
                        (area.top() >= groove.top() - 2 && area.bottom() <= groove.bottom() + 2))
                << area.y() << " " << area.height();
        }
    }
    // The "off" mode drops the values.
    slider.set_visualizer_mode(u"off"_s);
    EXPECT_TRUE(slider.visualizer_values().empty());
    EXPECT_FALSE(slider.trace_visible());
}

// A moving handle repaints only around its old and new places, or with a trace at the trace's next
// tick: what the screen shows afterwards is a full repaint's picture, forwards and back, with and
// without a trace, with the handle moving a pixel or jumping.
TEST_F(SeekSliderTest, TheScreenShowsTheHandleWhereItMoved)
{
    // An opaque window, so that the screen and a grab hold the same pixels.
    frame.setObjectName(u"frame"_s);
    frame.setAttribute(Qt::WA_StyledBackground);
    frame.setStyleSheet(frame.styleSheet() + u"\n#frame { background: #203040; }"_s);
    frame.repaint();
    const QRect area(slider.mapTo(&frame, QPoint(0, 0)), slider.size());
    const auto shown = [&] { return frame.screen()->grabWindow(frame.winId()).toImage().copy(area); };
    const auto drawn = [&](const QImage &like) {
        return frame.grab(area).toImage().convertToFormat(like.format());
    };
    std::vector<double> wave(96);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = 0.8 * std::sin(static_cast<double>(i) * 0.4);
    for (const bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "trace" : "no trace");
        slider.set_visualizer_active(traced);
        if (traced)
            slider.set_visualizer_values(wave);
        slider.setValue(100);
        QApplication::processEvents();
        for (const int value : {103, 110, 111, 500, 497, 40, 0, 1000, 998}) {
            slider.setValue(value);
            if (traced)
                slider.set_visualizer_values(wave); // the trace's next tick draws the moved handle
            const QImage screen = shown();
            EXPECT_EQ(screen, drawn(screen)) << "value " << value;
        }
    }
    // A short range, where each step moves the handle by many pixels, and a new range.
    for (const int maximum : {37, 2000}) {
        slider.setRange(0, maximum);
        QApplication::processEvents();
        for (const int value : {1, 2, 20, 19, 37}) {
            slider.setValue(value);
            slider.set_visualizer_values(wave);
            const QImage screen = shown();
            EXPECT_EQ(screen, drawn(screen)) << "range " << maximum << ", value " << value;
        }
    }
}

// The groove and handle drawn for the trace's many repaints follow a new theme and the disabled
// state at once: the slider looks as a fresh one does.
TEST_F(SeekSliderTest, AThemeOrStateChangeIsDrawnAtOnce)
{
    slider.setValue(420);
    slider.set_visualizer_active(true);
    slider.set_visualizer_values(std::vector<double>(96, 0.5));
    (void)slider.grab();
    Slider fresh{&frame};
    fresh.setGeometry(slider.geometry());
    fresh.setRange(0, 1000);
    fresh.setValue(420);
    fresh.set_visualizer_active(true);
    fresh.set_visualizer_values(std::vector<double>(96, 0.5));
    frame.setStyleSheet(build_stylesheet(u"white"_s));
    EXPECT_EQ(slider.grab().toImage(), fresh.grab().toImage());
    slider.setEnabled(false);
    fresh.setEnabled(false);
    EXPECT_EQ(slider.grab().toImage(), fresh.grab().toImage());
}

// The trace's own line drawing against QPainter's antialiased stroke of the same polyline: the
// same pixels covered, each to about the same degree, for smooth, rising, jagged, flat and steep
// lines, at one and two device pixels per point.
TEST(TraceLineTest, CoversWhatQPaintersStrokeCovers)
{
    constexpr int WIDTH = 400, HEIGHT = 34;
    const auto line = [](int kind, double ratio) {
        QPolygonF points;
        const QRectF box = QRectF(0, 0, WIDTH, HEIGHT).adjusted(3, 4, -3, -4);
        constexpr int COUNT = 133;
        for (int i = 0; i < COUNT; ++i) {
            double value = 0;
            switch (kind) {
            case 0:
                value = 0.9 * std::sin(i * 0.2) * std::cos(i * 0.05);
                break;
            case 1:
                value = std::clamp(std::sin(i * 0.03) * 1.1, -0.2, 1.0);
                break;
            case 2:
                value = ((i * 7919) % 13) / 6.5 - 1.0;
                break;
            case 3:
                value = 0;
                break;
            default:
                value = i % 2 == 0 ? -1.0 : 1.0;
                break;
            }
            points << QPointF(box.left() + box.width() * i / (COUNT - 1),
                              box.center().y() - value * 0.43 * box.height()) *
                          ratio;
        }
        return points;
    };
    QColor color(u"#75c9ff"_s);
    color.setAlpha(SeekSlider::TRACE_ALPHA);
    for (const double ratio : {1.0, 2.0})
        for (int kind = 0; kind < 5; ++kind) {
            SCOPED_TRACE(testing::Message() << "line " << kind << " at ratio " << ratio);
            QImage stroked(QSize(WIDTH, HEIGHT) * ratio, QImage::Format_ARGB32_Premultiplied);
            stroked.fill(Qt::transparent);
            QImage drawn = stroked;
            {
                QPainter painter(&stroked);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(color, SeekSlider::TRACE_WIDTH * ratio));
                painter.drawPolyline(line(kind, ratio));
            }
            draw_trace_line(drawn, line(kind, ratio), SeekSlider::TRACE_WIDTH * ratio, color);
            double ink = 0, difference = 0;
            int largest = 0;
            for (int y = 0; y < stroked.height(); ++y)
                for (int x = 0; x < stroked.width(); ++x) {
                    const QRgb a = stroked.pixel(x, y), b = drawn.pixel(x, y);
                    ink += qAlpha(a);
                    difference += std::abs(qAlpha(a) - qAlpha(b));
                    largest = std::max(largest, std::abs(qAlpha(a) - qAlpha(b)));
                    // Where a pixel is covered it has the line's colour.
                    if (qAlpha(b) > 40) {
                        EXPECT_LE(std::abs(qRed(b) * 255 / qAlpha(b) - color.red()), 8) << x << "," << y;
                    }
                }
            ASSERT_GT(ink, 0);
            EXPECT_LT(difference / ink, 0.06);
            EXPECT_LE(largest, SeekSlider::TRACE_ALPHA / 2);
        }
}

} // namespace
} // namespace vellora::test
