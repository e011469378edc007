// The window at its smallest size and in Japanese: every button shows its whole text, the hint
// line wraps between hints, and the now-playing panel fits its viewport.
#include "core/i18n.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/hint_label.h"
#include "ui/widgets/wrapping_push_button.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QScrollArea>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Adds one layout check, run after each resize, on top of the shared window fixture.
class WindowLayoutTest : public WindowFixture
{
protected:
    // Every visible button inside the window and at least as large as its whole text needs.
    void expect_nothing_cut()
    {
        // The window's own rectangle, in the same coordinates that mapTo(window) gives each button
        // below.
        const QRect inside = window->rect();
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            // isVisibleTo(window) skips buttons hidden in the current mode whether or not the
            // window itself is shown, and buttons with no text have no label to cut.
            if (!button->isVisibleTo(window.get()) || button->text().isEmpty())
                continue;
            const QRect where(button->mapTo(window.get(), QPoint(0, 0)), button->size());
            // Buttons inside the now-playing scroll area may lie below its viewport and be reached
            // by scrolling, so only their size is checked there, not their place in the window.
            if (!window->findChild<QScrollArea *>(u"nowPlayingScroll"_s)->isAncestorOf(button)) {
                EXPECT_TRUE(inside.contains(where)) << button->text().toStdString();
            }
            // minimumSizeHint is the size the button's whole text needs, so any smaller width or
            // height would clip the label.
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
            EXPECT_GE(button->height(), button->minimumSizeHint().height()) << button->text().toStdString();
        }
        auto *hint = window->findChild<HintLabel *>();
        ASSERT_TRUE(hint);
        // height_for gives the height the wrapped hints need at the label's current width; a
        // shorter label would hide its last line.
        EXPECT_GE(hint->height(), hint->height_for(hint->width())) << hint->text().toStdString();

        auto *scroll = window->findChild<QScrollArea *>(u"nowPlayingScroll"_s);
        ASSERT_TRUE(scroll);
        QWidget *content = scroll->widget();
        // Content as wide as the viewport means the panel never scrolls sideways.
        EXPECT_EQ(content->width(), scroll->viewport()->width());
        for (QWidget *child : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(content)) {
                // right() is x + width - 1, so a child that ends at the content's last pixel
                // column passes.
                EXPECT_LE(child->geometry().right(), content->width() - 1)
                    << child->metaObject()->className();
            }
        }
    }
};

TEST_F(WindowLayoutTest, NothingIsCutAtTheSmallestSizeInEitherLanguage)
{
    // Both languages and both modes at the smallest size, plus Japanese Edit Mode at the designed
    // size.
    const struct
    {
        const char *language;
        bool edit_mode;
        QSize size;
    } cases[] = {
        {"en", false, {980, 640}}, {"en", true, {980, 640}},  {"ja", false, {980, 640}},
        {"ja", true, {980, 640}},  {"ja", true, {1420, 840}},
    };
    window->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.edit_mode ? " edit " : " playback ") +
                     std::to_string(c.size.width()));
        window->change_language(QString::fromLatin1(c.language), false, false);
        window->editing().set_enabled(c.edit_mode, false);
        window->resize(c.size);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // layouts that follow a wrap settle over a few passes
        // If the window refused the size, for example because its minimum is larger, the checks
        // below would run at another size.
        EXPECT_EQ(window->size(), c.size);
        expect_nothing_cut();
    }
}

// Boxes of 100 × 30 with 10 pixels between them and no margins, so every position below can be
// worked out by hand.
TEST(FlowLayoutTest, WrapsRowsAlignedRightAndSkipsHiddenWidgets)
{
    QWidget area;
    auto *flow = new FlowLayout(&area);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(10);
    QList<QWidget *> boxes;
    for (int i = 0; i < 4; ++i) {
        auto *box = new QWidget();
        box->setFixedSize(100, 30);
        boxes << box;
        flow->addWidget(box);
    }
    // Exactly 430 pixels: one row, starting at x 0, 30 high.
    flow->setGeometry(QRect(0, 0, 430, 100)); // four fit: 4 × 100 + 3 × 10
    EXPECT_EQ(flow->row_count(), 1);
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 0, 100, 30));
    EXPECT_EQ(flow->heightForWidth(430), 30);

    // Four boxes need 430 and three need 320, so three fill the first row and start at 329 - 320 =
    // 9; the fourth starts at 329 - 100 = 229 on a row at 30 + 10 = 40, giving a height of 70; the
    // minimum is one box.
    flow->setGeometry(QRect(0, 0, 329, 100)); // two rows: three, then one at the right
    EXPECT_EQ(flow->row_count(), 2);
    EXPECT_EQ(boxes[0]->geometry(), QRect(9, 0, 100, 30));
    EXPECT_EQ(boxes[3]->geometry(), QRect(229, 40, 100, 30));
    EXPECT_EQ(flow->heightForWidth(329), 70);
    EXPECT_EQ(flow->minimumSize(), QSize(100, 30));

    boxes[1]->hide();
    // With box 1 hidden the other three need only 320, so they fit one row again and box 0 is back
    // at x 0.
    flow->setGeometry(QRect(0, 0, 320, 100)); // a hidden widget takes no room
    EXPECT_EQ(flow->row_count(), 1);
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 0, 100, 30));
}

// The label breaks only at the separators between hints, never inside one.
TEST(HintLabelTest, WrapsBetweenHintsNotInsideThem)
{
    HintLabel label;
    label.setText(
        u"再生モード: セル編集は無効　／　列見出しのドラッグで列を入れ替え　／　ダブルクリックで再生"_s);
    const QFontMetrics metrics(label.font());
    // The exact width of the whole text, which must fit on one line.
    const int one_line = metrics.horizontalAdvance(label.text());
    EXPECT_EQ(label.lines_for_width(one_line), QStringList{label.text()});
    // Ten pixels short of that, the break falls at the last separator: it ends the first line and
    // the last hint alone begins the second.
    const QStringList lines = label.lines_for_width(one_line - 10);
    EXPECT_EQ(lines, (QStringList{u"再生モード: セル編集は無効　／　列見出しのドラッグで列を入れ替え ／"_s,
                                  u"ダブルクリックで再生"_s}));
    // At one pixel each of the three hints takes its own line rather than being split further.
    EXPECT_EQ(label.lines_for_width(1).size(), 3);

    label.setText(u"Edit Mode: drag to select cells / Ctrl+Z to undo"_s);
    // The width of the first hint with its separator and trailing space: the separator stays at
    // the end of the first line and the trailing space is dropped.
    EXPECT_EQ(label.lines_for_width(metrics.horizontalAdvance(u"Edit Mode: drag to select cells / "_s)),
              (QStringList{u"Edit Mode: drag to select cells /"_s, u"Ctrl+Z to undo"_s}));
}

// The button's text wraps only at spaces, never inside a word.
TEST(WrappingPushButtonTest, BreaksAtSpacesOnly)
{
    WrappingPushButton button;
    button.setText(u"Remove Artwork from Selected Tracks"_s);
    const QFontMetrics metrics(button.font());
    // At its full width the text comes back unchanged, with no line break.
    EXPECT_EQ(button.wrapped_text(metrics.horizontalAdvance(button.text())), button.text());
    // Room for "Remove Artwork from" breaks at the space after "from".
    EXPECT_EQ(button.wrapped_text(metrics.horizontalAdvance(u"Remove Artwork from"_s)),
              u"Remove Artwork from\nSelected Tracks"_s);
    // At one pixel every word takes its own line, and no word is split.
    EXPECT_EQ(button.wrapped_text(1), u"Remove\nArtwork\nfrom\nSelected\nTracks"_s);
}

} // namespace
