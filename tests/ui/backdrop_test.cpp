// A see-through widget repainted through its Backdrop: it repaints alone, over a copy of what lies
// behind it, and a change behind it is never hidden by that copy (read back from the window's
// backing store, which is what the screen shows).
#include "ui/widgets/backdrop.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace vellora::test {
namespace {

class Behind : public QWidget
{
public:
    QColor color = Qt::darkCyan;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), color);
    }
};

// Paints a small square of ink and leaves the rest of its area see-through.
class Front : public QWidget
{
public:
    using QWidget::QWidget;
    Backdrop backdrop{*this};
    QColor ink = Qt::red;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        if (backdrop.begin_paint(painter, *event) == Backdrop::Pass::Copying)
            return;
        ++paints;
        painter.fillRect(QRect(4, 4, 8, 8), ink);
    }
};

class BackdropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        behind.resize(120, 80);
        front.setGeometry(30, 20, 50, 30);
        behind.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
        QTest::qWait(20);
    }
    // What the screen shows at a point of the front widget.
    QColor shown(QPoint at)
    {
        const QImage image = behind.screen()->grabWindow(behind.winId()).toImage();
        return image.pixelColor(front.mapTo(&behind, at));
    }

    Behind behind;
    Front front{&behind};
};

TEST_F(BackdropTest, RepaintsTheWidgetAloneOverWhatLiesBehind)
{
    front.backdrop.repaint(front.rect()); // takes the copy
    ASSERT_TRUE(front.backdrop.has_copy());
    const int behind_paints = behind.paints, front_paints = front.paints;
    front.ink = Qt::yellow;
    front.backdrop.repaint(front.rect());
    EXPECT_EQ(behind.paints, behind_paints);
    EXPECT_EQ(front.paints, front_paints + 1);
    EXPECT_EQ(shown(QPoint(6, 6)), QColor(Qt::yellow));
    EXPECT_EQ(shown(QPoint(30, 20)), QColor(Qt::darkCyan)); // the copy under the see-through part
}

TEST_F(BackdropTest, AChangeBehindTheWidgetIsNeverHiddenByTheCopy)
{
    front.backdrop.repaint(front.rect());
    ASSERT_TRUE(front.backdrop.has_copy());

    // Repainted the ordinary way: the copy is dropped and taken again.
    behind.color = Qt::darkMagenta;
    behind.update();
    QTest::qWait(20);
    EXPECT_FALSE(front.backdrop.has_copy());
    front.backdrop.repaint(front.rect());
    EXPECT_EQ(shown(QPoint(30, 20)), QColor(Qt::darkMagenta));

    // Still waiting to be repainted when the widget repaints: it goes first.
    behind.color = Qt::darkGreen;
    behind.update();
    front.backdrop.repaint(front.rect());
    EXPECT_EQ(shown(QPoint(30, 20)), QColor(Qt::darkGreen));
    EXPECT_EQ(shown(QPoint(6, 6)), QColor(Qt::red));
}

} // namespace
} // namespace vellora::test
