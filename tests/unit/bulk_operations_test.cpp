/*
 * Tests PlaylistModel's bulk edits: automatic numbering, title suffixes and setting several fields
 * at once, on a model of bare tracks. Each call must record a single undo step for the whole batch
 * and mark as dirty only the rows it changed. undo_last_edit then reverts the whole batch at once.
 */
#include "core/playlist_model.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

class BulkOperationsTest : public ::testing::Test
{
protected:
    // Replaces the model's tracks with count new tracks, 0.mp3 onward, so calling it again drops
    // the tracks from the previous fill.
    void fill(int count)
    {
        std::vector<TrackPtr> list;
        for (int i = 0; i < count; ++i)
            list.push_back(std::make_shared<Track>(u"/m/%1.mp3"_s.arg(i), u"%1.mp3"_s.arg(i)));
        model.set_tracks(list);
    }
    PlaylistModel model;
};

TEST_F(BulkOperationsTest, AutoNumber)
{
    fill(5);
    // The first argument sets disc number and disc total, and numbering starts at the second.
    // Numbers are zero-padded to the width of the largest number: 5 tracks give "05".
    model.auto_number(3, 1);
    EXPECT_EQ(model.undo_count(), 1);
    const Track &last = *model.tracks()[4];
    EXPECT_EQ(last.disc_number, u"03");
    EXPECT_EQ(last.disc_total, u"03");
    EXPECT_EQ(last.track_number, u"05");
    EXPECT_EQ(last.track_total, u"05");
    EXPECT_EQ(model.dirty_rows().size(), 5);
    EXPECT_TRUE(model.undo_last_edit());
    EXPECT_EQ(last.track_number, u"");

    fill(10);
    // Starting at 95 over 10 tracks runs 95 to 104, so every number is padded to three digits:
    // "095" to "104".
    model.auto_number(1, 95);
    EXPECT_EQ(model.tracks()[0]->track_number, u"095");
    EXPECT_EQ(model.tracks()[9]->track_number, u"104");
    EXPECT_EQ(model.tracks()[9]->track_total, u"104");
}

TEST_F(BulkOperationsTest, AutoNumberOfListedRowsFollowsTheirOrder)
{
    fill(5);
    // Listed rows are numbered in list order: row 4 gets 01, row 1 gets 02 and row 2 gets 03, all
    // with total 03 and disc 02. Rows 0 and 3 stay empty, shown as "//".
    model.auto_number(2, 1, {4, 1, 2});
    QStringList numbers;
    for (const TrackPtr &track : model.tracks())
        numbers << track->track_number + u'/' + track->track_total + u'/' + track->disc_number;
    EXPECT_EQ(numbers.join(u' '), u"// 02/03/02 03/03/02 // 01/03/02");
    EXPECT_EQ(QList<int>(model.dirty_rows().begin(), model.dirty_rows().end()).size(), 3);
    EXPECT_FALSE(model.dirty_rows().contains(0));
    EXPECT_EQ(model.undo_count(), 1);
    EXPECT_TRUE(model.undo_last_edit());
    for (const TrackPtr &track : model.tracks())
        EXPECT_EQ(track->track_number, u"");
}

TEST_F(BulkOperationsTest, TitleSuffix)
{
    fill(4);
    const QStringList titles = {u"Song (Off Vocal) "_s, u"Song (off vocal)(instrumental)"_s,
                                u"(instrumental)"_s, u"Song (instrumental)"_s};
    for (int row = 0; row < 4; ++row)
        model.tracks()[row]->title = titles[row];
    // The repeated 0 and the out-of-range 8 are not counted. Only row 0 changes: its trailing
    // "(Off Vocal) " gives way to the trimmed suffix. Rows 2 and 3 already end with it.
    EXPECT_EQ(model.apply_title_suffix({0, 2, 3, 0, 8}, u" (instrumental) "_s, {}, true), 1);
    EXPECT_EQ(model.tracks()[0]->title, u"Song (instrumental)");
    EXPECT_EQ(model.tracks()[2]->title, u"(instrumental)");
    EXPECT_EQ(model.tracks()[3]->title, u"Song (instrumental)"); // unchanged, not counted
    // The final flag chooses the separating space: false joins as "Song(instrumental)", and true
    // gives "Song (Live)" once the listed "(instrumental)" is removed.
    EXPECT_EQ(model.apply_title_suffix({1}, u"(instrumental)"_s, {}, false), 1);
    EXPECT_EQ(model.tracks()[1]->title, u"Song(instrumental)");
    EXPECT_EQ(model.apply_title_suffix({1}, u"(Live)"_s, {u"(instrumental)"_s}, true), 1);
    EXPECT_EQ(model.tracks()[1]->title, u"Song (Live)");
    EXPECT_THROW(model.apply_title_suffix({0}, u"  "_s, {}, true), std::invalid_argument);
}

TEST_F(BulkOperationsTest, BulkValues)
{
    fill(3);
    for (int row = 0; row < 3; ++row)
        model.tracks()[row]->artist = u"Artist %1"_s.arg(row);
    // The key "nope" is ignored, an empty artist clears the field, and the WMP rating of "9" is
    // stored as 5. All three rows change in one undo step.
    EXPECT_EQ(
        model.apply_bulk_values({0, 1, 2}, {{u"artist"_s, u""_s}, {u"rating wmp"_s, u"9"_s}, {u"nope"_s, 1}}),
        3);
    EXPECT_EQ(model.tracks()[2]->artist, u"");
    EXPECT_EQ(model.tracks()[2]->tag_value(RATING_WMP_KEY), QVariant(5));
    EXPECT_EQ(model.undo_count(), 1);
    EXPECT_TRUE(model.undo_last_edit());
    EXPECT_EQ(model.tracks()[1]->artist, u"Artist 1");
    // Unknown keys only, or no values at all, change nothing and record no undo step, so the count
    // stays 0 after the single undo.
    EXPECT_EQ(model.apply_bulk_values({0}, {{u"nope"_s, 1}}), 0);
    EXPECT_EQ(model.apply_bulk_values({0}, {}), 0);
    EXPECT_EQ(model.undo_count(), 0);
}

} // namespace
