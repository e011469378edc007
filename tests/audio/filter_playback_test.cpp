// Next, previous and shuffle under a filter: they go through the rows it shows, and through every
// row once it is cleared.
#include "playback_fixture.h"

#include "ui/filter/track_filter.h"

#include <QComboBox>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vellora::test {
namespace {

class FilterPlaybackTest : public PlaybackFixture
{
};

TEST_F(FilterPlaybackTest, NextAndPreviousFollowTheRowsShown)
{
    add({u"long_440.flac"_s, u"tone_660.flac"_s, u"tone_990.flac"_s, u"gapless_1.flac"_s});
    ASSERT_EQ(window->model().rowCount(), 4);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Rows in file-name order: gapless_1, long_440, tone_660, tone_990; the filter shows 1 and 3.
    ASSERT_EQ(window->model().tracks()[1]->filename, u"long_440.flac");
    ASSERT_TRUE(window->track_filter().set_query(u"filename:440 | filename:990"_s));
    ASSERT_EQ(window->track_filter().shown_rows(), (QList<int>{1, 3}));

    playback().play_row(1);
    ASSERT_TRUE(wait_playing_past(100)) << player_state();
    playback().play_next();
    EXPECT_EQ(playback().current_row(), 3);
    playback().play_previous();
    EXPECT_EQ(playback().current_row(), 1);
    playback().play_next();
    playback().play_next(); // the last row shown, repeat off: playback ends
    EXPECT_EQ(status(), u"Reached the end of the playlist.");

    window->track_filter().set_query(QString());
    playback().play_row(1);
    playback().play_next();
    EXPECT_EQ(playback().current_row(), 2);
    playback().play_previous();
    EXPECT_EQ(playback().current_row(), 1);
    playback().stop_playback();
}

TEST_F(FilterPlaybackTest, ShuffleDrawsOnlyTheRowsShown)
{
    add({u"gapless_1.flac"_s, u"gapless_2.flac"_s, u"long_440.flac"_s, u"tone_660.flac"_s,
         u"tone_990.flac"_s});
    ASSERT_EQ(window->model().rowCount(), 5);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(window->track_filter().set_query(u"filename:tone | filename:440"_s));
    ASSERT_EQ(window->track_filter().shown_rows(), (QList<int>{2, 3, 4}));
    const std::vector<TrackPtr> shown = window->track_filter().shown_tracks();
    const auto sorted = [](std::vector<TrackPtr> tracks) {
        std::sort(tracks.begin(), tracks.end());
        return tracks;
    };
    QComboBox *repeat = widgets().repeat_combo;
    repeat->setCurrentIndex(repeat->findData(u"all"_s));
    QComboBox *order = widgets().play_order_combo;
    order->setCurrentIndex(order->findData(u"shuffle"_s));

    playback().play_row(3);
    ASSERT_TRUE(wait_playing_past(100)) << player_state();
    // Two whole cycles and the start of a third: every track drawn is one shown, each cycle all of them.
    for (int step = 0; step < 7; ++step) {
        EXPECT_EQ(sorted(playback().playback_order().shuffle_order()), sorted(shown)) << step;
        playback().play_next();
        EXPECT_TRUE(window->track_filter().is_shown(playback().current_row())) << step;
    }
    playback().stop_playback();
}

} // namespace
} // namespace vellora::test
