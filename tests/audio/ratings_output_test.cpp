// Star ratings set during playback and the shared output devices.
#include "playback_fixture.h"

#include "core/errors.h"
#include "core/playlist_store.h"
#include "tags/tag_writer.h"
#include "ui/tagging/tag_saving.h"
#include "ui/tagging/tag_workflow.h"

#include <QComboBox>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace vellora::test {
namespace {

// The star rating field of a FLAC file as mutagen reads it ("" when there is none).
QString mutagen_rating(const QString &path)
{
    // Reads the tag with mutagen in a separate Python process, so the check does not rely on the
    // program's own tag code; print gives an empty line when the key is absent.
    QProcess python;
    python.start(
        u"/usr/bin/python3"_s,
        {u"-c"_s,
         u"import sys; from mutagen.flac import FLAC; print(FLAC(sys.argv[1]).get('RATING_WMP', [''])[0])"_s,
         path});
    python.waitForFinished(20000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // trimmed drops the newline print adds, so a rating compares as "3" and a missing one as "".
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

class RatingTest : public PlaybackFixture
{
protected:
    // Adds a rating column so rate() finds its cell, and shows the window so visualRect and mouse
    // clicks land on real pixels.
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        std::vector<TagColumn> columns = window->tag_workflow().tag_columns();
        columns.push_back({RATING_WMP_KEY, u"評価 WMP"_s});
        window->model().set_tag_columns(columns);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A click on a star of the row's rating cell, as a user gives it.
    void rate(int row, int stars)
    {
        SpreadsheetTableView &table = window->table();
        const QModelIndex cell = window->model().index(row, *window->model().column_for_key(RATING_WMP_KEY));
        table.scrollTo(cell);
        const QRect box = table.visualRect(cell);
        // The cell's width holds five stars and star n is centred at (2n−1)/10 of it: in a
        // 100-pixel cell, 4 stars means x = left + 70.
        const QPoint star(box.left() + box.width() * (2 * stars - 1) / 10, box.center().y());
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, star);
    }
};

TEST_F(RatingTest, ACueTrackRatingGoesIntoEveryStoredPlaylist)
{
    files.copy(u"playback/disc.flac"_s);
    window->add_paths({files.copy(u"playback/disc.cue"_s)});
    // A second playlist holds only the middle cue track, so there it is entry 0 while in the queue
    // it is entry 1.
    window->store().playlists.set(u"Other"_s,
                                  Json::array({window->model().tracks()[1]->to_playlist_entry()}));
    const QByteArray image = read_bytes(files.path(u"disc.flac"_s));

    rate(1, 4);
    EXPECT_EQ(status(), u"Set Rating WMP to 4/5 and saved it to the playlist.");
    EXPECT_FALSE(window->model().dirty_rows().contains(1));
    PlaylistStore reread(window->store().directory());
    for (const QString &name : {u"再生キュー"_s, u"Other"_s}) {
        SCOPED_TRACE(name.toStdString());
        const Json &entries = *reread.playlists.find(name);
        const Json &middle = name == u"Other" ? entries[0] : entries[1];
        // cue_start_ms 1600 marks the middle track of the image, the one that was rated.
        EXPECT_EQ(middle["cue_start_ms"], 1600);
        EXPECT_EQ(middle["custom_tags"]["rating wmp"], 4);
    }
    // A cue track's rating goes to the playlists only; the image's bytes must be unchanged.
    EXPECT_EQ(read_bytes(files.path(u"disc.flac"_s)), image); // no audio file written
}

TEST_F(RatingTest, AFileIsWrittenAtOnceUnlessItPlaysThenAtStop)
{
    add({u"long_440.flac"_s, u"tone_660.flac"_s});
    const std::vector<TrackPtr> tracks = window->model().tracks();

    rate(1, 3);
    EXPECT_EQ(status(), u"Set and saved Rating WMP to 3/5.");
    EXPECT_EQ(mutagen_rating(tracks[1]->path), u"3");
    EXPECT_FALSE(window->model().dirty_rows().contains(1));

    playback().play_row(0);
    ASSERT_TRUE(wait_playing_past(100)) << player_state();
    // Several ratings while it plays: the track is held once, and only the last value, 4, reaches
    // the file at the stop.
    for (const int stars : {2, 5, 4}) {
        rate(0, stars);
        EXPECT_EQ(
            status(),
            u"Set Rating WMP to %1/5. It will be saved automatically when playback stops."_s.arg(stars));
    }
    EXPECT_EQ(playback().pending_playback_ratings(), std::vector<TrackPtr>{tracks[0]});
    // Nothing is written to a file that is playing.
    EXPECT_EQ(mutagen_rating(tracks[0]->path), u"");
    EXPECT_EQ(player()->playback_state(), QMediaPlayer::PlayingState); // the click did not stop it

    playback().stop_playback();
    EXPECT_EQ(status(), u"Saved deferred ratings for 1 track.");
    EXPECT_EQ(mutagen_rating(tracks[0]->path), u"4");
    EXPECT_TRUE(playback().pending_playback_ratings().empty());
    EXPECT_FALSE(window->model().dirty_rows().contains(0));
}

TEST_F(RatingTest, AFailedWriteUndoesTheStarsAndAFailedDeferredWriteStaysHeld)
{
    add({u"long_440.flac"_s, u"tone_660.flac"_s});
    window->tag_saving().set_tag_saver(
        [](Track &) -> QString { throw TagError(u"This container cannot be written."_s); });
    rate(1, 5);
    EXPECT_EQ(status(), u"Could not save Rating WMP: This container cannot be written.");
    // After the failed save the stars go back to 0 and the row is not left marked dirty.
    EXPECT_EQ(window->model().tracks()[1]->tag_value(RATING_WMP_KEY).toInt(), 0);
    EXPECT_FALSE(window->model().dirty_rows().contains(1));

    playback().play_row(0);
    ASSERT_TRUE(wait_playing_past(100)) << player_state();
    rate(0, 2);
    // The deferred write fails at the stop; the track stays held rather than being dropped.
    playback().stop_playback();
    EXPECT_EQ(status(),
              u"Some deferred ratings could not be saved: long_440.flac: This container cannot be written.");
    EXPECT_EQ(playback().pending_playback_ratings().size(), 1u);
    // With the real saver back, a second stop, with nothing playing, retries the held rating.
    window->tag_saving().set_tag_saver(save_track_tags);
    playback().stop_playback(); // tried again at the next stop
    EXPECT_EQ(mutagen_rating(window->model().tracks()[0]->path), u"2");
}

class OutputTest : public PlaybackFixture
{
};

TEST_F(OutputTest, DevicesFollowTheServerAndTheSavedChoice)
{
    QComboBox *devices = widgets().device_combo;
    // Only the daemon's own sink is listed at first, under a "Default • " entry.
    ASSERT_EQ(devices->count(), 1);
    EXPECT_TRUE(devices->isEnabled());
    EXPECT_TRUE(devices->itemText(0).startsWith(u"Default • "_s)) << devices->itemText(0).toStdString();
    EXPECT_TRUE(widgets().output_note_label->text().startsWith(u"Shared mode • "_s));

    // The module number is kept so the sink can be removed again below.
    const int module = server.add_null_sink(u"vsecond"_s, u"Second"_s);
    ASSERT_GE(module, 0);
    ASSERT_TRUE(wait_for([&] { return devices->count() == 2; }));
    const int second = devices->findText(u"Second"_s);
    ASSERT_GE(second, 0);
    add({u"long_440.flac"_s});
    playback().play_row(0);
    ASSERT_TRUE(wait_playing_past(300)) << player_state();

    // Choosing the second device moves the playing track there, from the same place.
    MonitorRecorder on_second(server, u"vsecond"_s);
    // Recording vsecond's monitor starts before the switch so the moved stream is caught from its
    // first block.
    ASSERT_TRUE(on_second.start());
    const qint64 before = player()->position();
    devices->setCurrentIndex(second);
    EXPECT_EQ(status(), u"Audio output: Second");
    // The saved choice is the device id in hex.
    EXPECT_EQ(settings.value(u"playback/device_id"_s).toString(),
              QString::fromLatin1(playback().audio_devices()[second].id().toHex()));
    // The position must pass before + 300, so the track goes on from where it was instead of
    // starting again.
    ASSERT_TRUE(wait_playing_past(before + 300)) << player_state();
    EXPECT_TRUE(wait_for([&] { return peak_level(on_second.snapshot(), 440) > 0.05; }))
        << "the second device heard nothing";
    on_second.stop();

    // The device vanishes while it plays: the list falls back to the first device, the saved
    // choice stays, the playlist stays.
    const QString saved = settings.value(u"playback/device_id"_s).toString();
    ASSERT_TRUE(server.remove_sink(module));
    ASSERT_TRUE(wait_for([&] { return devices->count() == 1; }));
    // Leaves time for any late reaction to the removal before the checks.
    run_for(500);
    EXPECT_EQ(devices->currentIndex(), 0);
    // The fallback to the first device must not overwrite the saved choice.
    EXPECT_EQ(settings.value(u"playback/device_id"_s).toString(), saved);
    EXPECT_EQ(window->model().rowCount(), 1);
    playback().play_row(0);
    ASSERT_TRUE(wait_playing_past(200)) << player_state();

    // A new window selects the saved device when it is there again.
    ASSERT_GE(server.add_null_sink(u"vsecond"_s, u"Second"_s), 0);
    // The fixture's window is destroyed first, so the new window alone reads the same settings
    // once the sink is back.
    window.reset();
    MainWindow reopened(&settings);
    EXPECT_EQ(reopened.playback().widgets().device_combo->currentText(), u"Second");
}

} // namespace
} // namespace vellora::test
