// Shared-mode playback in the real window: what the transport bar shows and what the sink hears.
#include "playback_fixture.h"

#include <QAction>
#include <QComboBox>

using namespace Qt::StringLiterals;

namespace vellora::test {
namespace {

// All state, helpers and the window come from PlaybackFixture; this class adds nothing.
class SharedPlaybackTest : public PlaybackFixture
{
};

TEST_F(SharedPlaybackTest, DoubleClickPlaysPauseResumesAndStopSilences)
{
    add({u"long_440.flac"_s, u"tone_660.flac"_s, u"tone_990.flac"_s});
    ASSERT_EQ(window->model().rowCount(), 3);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    MonitorRecorder recorder(server);
    // Recording starts before the first click, so the onset of the first track is captured.
    ASSERT_TRUE(recorder.start());

    SpreadsheetTableView &table = window->table();
    const QRect cell = table.visualRect(window->model().index(0, 1));
    // A plain click on the centre of the row's column-1 cell comes before the double click on the
    // same point.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    // Playback must get past 1200 ms. On failure, player_state() is printed.
    ASSERT_TRUE(wait_playing_past(1200)) << player_state();
    EXPECT_EQ(playback().current_row(), 0);
    // While playing, the button shows two U+275A bars.
    EXPECT_EQ(widgets().play_button->text(), u"\u275a\u275a");
    // The slider's maximum is the track length in milliseconds, 7000 here. This matches the
    // "−0:07" remaining label after stop.
    EXPECT_EQ(widgets().seek_slider->maximum(), 7000);
    EXPECT_EQ(widgets().elapsed_label->text(), u"0:01");
    // The remaining label starts with a U+2212 minus sign and "0:0", meaning fewer than ten
    // seconds are left.
    EXPECT_TRUE(widgets().remaining_label->text().startsWith(u"\u22120:0"))
        << widgets().remaining_label->text().toStdString();
    EXPECT_EQ(widgets().track_title_label->text(), u"long_440");

    const std::vector<float> heard = recorder.snapshot();
    const std::size_t start = first_sound(heard);
    // Half a second of recording must exist after the onset, or nothing reached the sink.
    ASSERT_LT(start + RATE / 2, heard.size()) << "nothing reached the sink";
    EXPECT_GT(level(heard, 440, start, start + RATE / 2), 0.05);
    // The second track's 660 Hz must be absent, so only row 0 was heard.
    EXPECT_LT(level(heard, 660, start, start + RATE / 2), 0.005);

    playback().toggle_playback();
    ASSERT_TRUE(wait_for([&] { return player()->playback_state() == QMediaPlayer::PausedState; }));
    EXPECT_EQ(widgets().play_button->text(), u"▶");
    // The paused position may drift at most 50 ms over the next 400 ms.
    const qint64 paused_at = player()->position();
    run_for(400);
    EXPECT_NEAR(double(player()->position()), double(paused_at), 50.0);
    playback().toggle_playback();
    // Resuming continues from the pause point rather than the start: playback must get 200 ms past
    // it.
    ASSERT_TRUE(wait_playing_past(paused_at + 200)) << player_state();

    playback().stop_playback();
    EXPECT_EQ(widgets().play_button->text(), u"▶");
    EXPECT_EQ(widgets().seek_slider->value(), 0);
    EXPECT_EQ(widgets().elapsed_label->text(), u"0:00");
    EXPECT_EQ(widgets().remaining_label->text(), u"\u22120:07");
    // Stop rewinds the labels and slider but keeps the first track current.
    EXPECT_EQ(playback().current_track(), window->model().tracks()[0]);
    recorder.stop();

    // A second recorder takes only what comes after stop. An RMS under 1e-4 there counts as
    // silence.
    MonitorRecorder after(server);
    ASSERT_TRUE(after.start());
    run_for(500);
    // The label must still read −0:07 after 500 ms, so no late position update overwrote the
    // stopped state.
    EXPECT_EQ(widgets().remaining_label->text(), u"\u22120:07");
    EXPECT_LT(rms(after.stop()), 1e-4);
}

// A seek of a playing file flushes its pipeline; now and then the sink came back from that dropping
// every sample as late, and the file ran on unheard. Each of a row of seeks must be heard.
TEST_F(SharedPlaybackTest, EverySeekWhilePlayingIsHeard)
{
    add({u"long_440.flac"_s});
    playback().play_row(0);
    ASSERT_TRUE(wait_playing_past(300)) << player_state();
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    run_for(300);

    std::vector<std::size_t> seeks;
    // Eight seeks jump back and forth inside the long file.
    for (const int place : {4000, 1000, 5000, 2000, 3500, 500, 4500, 1500}) {
        // The recorded frame count at the moment of each seek marks where that seek begins in the
        // recording.
        seeks.push_back(recorder.snapshot().size());
        playback().seek_to(place);
        run_for(500);
    }
    const std::vector<float> heard = recorder.stop();
    EXPECT_EQ(player()->playback_state(), QMediaPlayer::PlayingState) << player_state();
    for (std::size_t i = 0; i < seeks.size(); ++i) {
        SCOPED_TRACE("seek " + std::to_string(i + 1));
        // From 300 ms after the seek, past the sound server's latency, the tone plays on.
        const std::size_t end = i + 1 < seeks.size() ? seeks[i + 1] : heard.size();
        // On failure, the level profile of the whole recording is printed.
        EXPECT_GT(level(heard, 440, seeks[i] + RATE * 3 / 10, end), 0.05) << profile(heard);
    }
}

TEST_F(SharedPlaybackTest, PreviousRestartsAfterFiveSecondsAndShortcutsMove)
{
    add({u"long_440.flac"_s, u"tone_660.flac"_s, u"tone_990.flac"_s});
    // The spy is attached before play_row, so the first start, row 0, is counted.
    QSignalSpy started(&playback(), &PlaybackController::trackStarted);
    playback().play_row(0);
    ASSERT_TRUE(wait_playing_past(200)) << player_state();

    // Paused at an exact position, the previous button restarts the track past 5 s (no new
    // start) and goes to the previous track up to 5 s; on the first track that is the first.
    struct Case
    {
        qint64 position;
        bool restarts;
    };
    // These two cases sit on either side of the 5 s boundary. At 5001 ms the track restarts; at
    // 5000 ms "previous" is taken, which on row 0 stays on row 0 but counts as a new start.
    for (const Case &c : {Case{5001, true}, Case{5000, false}}) {
        SCOPED_TRACE(c.position);
        // Pausing first keeps the position exactly where set_position puts it while play_previous
        // runs.
        player()->pause();
        player()->set_position(c.position);
        // This waits until the seek has landed on exactly the requested millisecond.
        ASSERT_TRUE(wait_for([&] { return player()->position() == c.position; }));
        const qsizetype starts = started.count();
        playback().play_previous();
        // A restart emits no trackStarted; moving to the previous track emits one.
        EXPECT_EQ(started.count(), c.restarts ? starts : starts + 1);
        EXPECT_EQ(playback().current_row(), 0);
        if (c.restarts) {
            EXPECT_EQ(widgets().seek_slider->value(), 0);
            EXPECT_EQ(widgets().elapsed_label->text(), u"0:00");
            // After a restart, the player's position must actually drop below 1 s, not only the
            // slider.
            ASSERT_TRUE(wait_for([&] { return player()->position() < 1000; }));
        }
    }

    window->show();
    // The window must be active for the Ctrl+Right and Ctrl+Left shortcuts to reach it.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(playback().current_row(), 1);
    ASSERT_TRUE(wait_playing_past(300)) << player_state();
    EXPECT_EQ(widgets().track_title_label->text(), u"tone_660");
    QTest::keyClick(window.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(playback().current_row(), 0);
    QList<int> rows;
    for (const QList<QVariant> &arguments : started)
        rows << arguments.at(0).toInt();
    // The starts are play_row(0), the previous at 5000 ms (0), Ctrl+Right (1) and Ctrl+Left (0).
    // The restart at 5001 ms adds none.
    EXPECT_EQ(rows, (QList<int>{0, 0, 1, 0}));
}

TEST_F(SharedPlaybackTest, TheEndOfThePlaylistStopsAndSaysSo)
{
    add({u"tone_660.flac"_s, u"tone_990.flac"_s});
    QSignalSpy started(&playback(), &PlaybackController::trackStarted);
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    playback().play_row(0);
    // This allows up to 10 s for both tracks to play through and for the status bar to report the
    // end.
    ASSERT_TRUE(wait_for([&] { return status() == u"Reached the end of the playlist."; }, 10000));
    ASSERT_EQ(started.count(), 2);
    EXPECT_EQ(started.at(1).at(0).toInt(), 1);
    EXPECT_EQ(player()->playback_state(), QMediaPlayer::StoppedState);
    EXPECT_EQ(widgets().play_button->text(), u"▶");
    EXPECT_EQ(widgets().seek_slider->value(), 0);
    // The stopped last track shows its full length as remaining again.
    EXPECT_EQ(widgets().remaining_label->text(), u"\u22120:01");
    EXPECT_EQ(playback().current_row(), 1);

    // Both tones were heard, one after the other.
    const std::vector<float> heard = recorder.stop();
    const std::size_t start = first_sound(heard);
    // At least two seconds of recording must follow the onset, so both windows below fit.
    ASSERT_LT(start + 2 * RATE, heard.size());
    // 660 Hz is checked 0.1–1 s after the onset and 990 Hz 1.4–2.2 s after it.
    EXPECT_GT(level(heard, 660, start + RATE / 10, start + RATE), 0.05);
    EXPECT_GT(level(heard, 990, start + RATE * 14 / 10, start + RATE * 22 / 10), 0.05);
    // The absence of 990 Hz in the first window shows the second track did not start early or
    // overlap the first.
    EXPECT_LT(level(heard, 990, start + RATE / 10, start + RATE), 0.005);
}

TEST_F(SharedPlaybackTest, RepeatOneReplaysAndShuffleFollowsThePlayOrder)
{
    add({u"long_440.flac"_s, u"tone_660.flac"_s, u"tone_990.flac"_s});
    const std::vector<TrackPtr> tracks = window->model().tracks();
    QSignalSpy started(&playback(), &PlaybackController::trackStarted);
    QComboBox *repeat = widgets().repeat_combo;
    repeat->setCurrentIndex(repeat->findData(u"one"_s));
    EXPECT_EQ(settings.value(u"playback/repeat"_s).toString(), u"one");

    playback().play_row(1);
    // A second start of row 1 must come by itself within 6 s, with no further command.
    ASSERT_TRUE(wait_for([&] { return started.count() == 2; }, 6000))
        << "the track did not start again by itself";
    EXPECT_EQ(started.at(1).at(0).toInt(), 1);
    ASSERT_TRUE(wait_playing_past(200)) << player_state();
    playback().play_next(); // a manual next moves on
    EXPECT_EQ(playback().current_row(), 2);

    // Shuffle: the current track opens the cycle and next walks through the rest of it.
    repeat->setCurrentIndex(repeat->findData(u"off"_s));
    QComboBox *order = widgets().play_order_combo;
    order->setCurrentIndex(order->findData(u"shuffle"_s));
    EXPECT_EQ(status(), u"Play order: Shuffle / Repeat: Off");
    const std::vector<TrackPtr> cycle = playback().playback_order().shuffle_order();
    ASSERT_EQ(cycle.size(), 3u);
    EXPECT_EQ(cycle[0], tracks[2]);
    // Each next must land on the following entry of the cycle, cycle[1] then cycle[2].
    for (std::size_t i = 1; i < cycle.size(); ++i) {
        playback().play_next();
        EXPECT_EQ(playback().current_track(), cycle[i]);
        ASSERT_TRUE(wait_playing_past(100)) << player_state();
    }
    playback().play_next(); // a new cycle, never opening with the track that just played
    EXPECT_NE(playback().current_track(), cycle[2]);
    // The new cycle starts at position 0 with the track now playing.
    EXPECT_EQ(playback().playback_order().shuffle_order().front(), playback().current_track());
    EXPECT_EQ(playback().playback_order().shuffle_position(), 0);
}

TEST_F(SharedPlaybackTest, BadFilesReportAnErrorAndKeepThePlaylist)
{
    // disc.flac and disc.cue together add three rows, one per segment, as checked below.
    add({u"tone_660.flac"_s, u"disc.flac"_s, u"disc.cue"_s});
    const QString broken = files.path(u"broken.flac"_s);
    // The broken file holds plain text, so it exists but cannot be decoded.
    write_bytes(broken, "this is not audio");
    // The copy is added while it exists and deleted afterwards, so its row points to a missing
    // file.
    const QString doomed = files.copy(u"playback/tone_990.flac"_s, u"doomed.flac"_s);
    window->add_paths({broken, doomed});
    const int rows = window->model().rowCount();
    ASSERT_EQ(rows, 6); // three segments of the disc image, the tone, the broken and the doomed file
    ASSERT_TRUE(QFile::remove(doomed));
    // Removing the image leaves the disc's segment rows without their audio.
    ASSERT_TRUE(QFile::remove(files.path(u"disc.flac"_s)));

    // row_of returns the first row whose filename matches, or −1. For disc.flac this is its first
    // segment.
    const auto row_of = [&](const QString &name) {
        for (int row = 0; row < rows; ++row) {
            if (window->model().tracks()[row]->filename == name)
                return row;
        }
        return -1;
    };
    for (const QString &name : {u"broken.flac"_s, u"doomed.flac"_s, u"disc.flac"_s}) {
        SCOPED_TRACE(name.toStdString());
        // The status is cleared, so the wait below sees only this attempt's error message.
        window->statusBar()->clearMessage();
        playback().play_row(row_of(name));
        ASSERT_TRUE(wait_for([&] { return status().startsWith(u"Playback error: "); }))
            << status().toStdString();
        run_for(300);
        EXPECT_NE(player()->playback_state(), QMediaPlayer::PlayingState);
        EXPECT_EQ(widgets().play_button->text(), u"▶");
        // A failed file leaves the playlist's row count unchanged.
        EXPECT_EQ(window->model().rowCount(), rows);
    }
    // The good file still plays afterwards.
    playback().play_row(row_of(u"tone_660.flac"_s));
    ASSERT_TRUE(wait_playing_past(200)) << player_state();

    // An empty playlist: every transport command is a no-op.
    window->clear_current_playlist();
    EXPECT_EQ(player()->playback_state(), QMediaPlayer::StoppedState);
    EXPECT_EQ(playback().current_row(), -1);
    playback().toggle_playback();
    playback().play_next();
    playback().play_previous();
    run_for(200);
    EXPECT_EQ(player()->playback_state(), QMediaPlayer::StoppedState);
    // Undo restores every row, the three failed entries included.
    window->editing().undo(); // Ctrl+Z in playback mode brings the rows back
    EXPECT_EQ(window->model().rowCount(), rows);
}

} // namespace
} // namespace vellora::test
