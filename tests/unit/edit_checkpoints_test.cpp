/*
 * Checks restore_edit_checkpoints. It writes saved records back into the same Track objects, finds
 * each checkpoint through a callback, and returns the rows it could not restore.
 */
#include "core/edit_checkpoints.h"

#include <gtest/gtest.h>

#include <map>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

TEST(EditCheckpointsTest, RestoresRecordsInPlaceAndReportsTheRowsItCouldNot)
{
    std::vector<TrackPtr> tracks;
    std::map<const Track *, Json> checkpoints;
    for (int i = 0; i < 4; ++i) {
        tracks.push_back(std::make_shared<Track>(u"/music/%1.flac"_s.arg(i), u"%1.flac"_s.arg(i)));
        tracks.back()->title = u"saved %1"_s.arg(i);
        checkpoints[tracks.back().get()] = tracks.back()->to_dict();
    }
    // Row 1 was added without a checkpoint; rows 2 and 3 have checkpoints that cannot be read back.
    checkpoints.erase(tracks[1].get());
    checkpoints[tracks[2].get()].erase("path");
    checkpoints[tracks[3].get()] = Json::array();
    // Returns the track's checkpoint, or nullptr when it has none.
    const auto checkpoint_of = [&](const Track *track) -> const Json * {
        const auto found = checkpoints.find(track);
        return found == checkpoints.end() ? nullptr : &found->second;
    };
    std::vector<const Track *> identities;
    for (const TrackPtr &track : tracks) {
        identities.push_back(track.get());
        track->title = u"edited"_s;
    }

    // Row 1 has no checkpoint, so it stays edited but is not reported. Rows 2 and 3 have
    // unreadable checkpoints and are reported.
    EXPECT_EQ(restore_edit_checkpoints(tracks, checkpoint_of), (std::vector<int>{2, 3}));
    const QString titles[] = {u"saved 0"_s, u"edited"_s, u"edited"_s, u"edited"_s};
    for (std::size_t row = 0; row < tracks.size(); ++row) {
        // Restoring keeps each Track object in place and changes only its fields.
        EXPECT_EQ(tracks[row].get(), identities[row]) << row;
        EXPECT_EQ(tracks[row]->title, titles[row]) << row;
        EXPECT_EQ(tracks[row]->path, u"/music/%1.flac"_s.arg(row)) << row;
    }
    // An empty track list reports nothing.
    EXPECT_TRUE(restore_edit_checkpoints({}, checkpoint_of).empty());
}

} // namespace
