// Virtual tracks of a disc image play their own segment only; gapless hand-overs in shared mode
// come from the preload player, whose reports never reach the transport bar.
#include "playback_fixture.h"
#include "support/busy_load.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>

using namespace Qt::StringLiterals;

namespace vellora::test {
namespace {

class CuePlaybackTest : public PlaybackFixture
{
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        files.copy(u"playback/disc.flac"_s);
        window->add_paths({files.copy(u"playback/disc.cue"_s)});
        ASSERT_EQ(window->model().rowCount(), 3);
    }
};

TEST_F(CuePlaybackTest, ASegmentPlaysFromItsStartToItsEndThenTheNextStarts)
{
    const TrackPtr middle = window->model().tracks()[1];
    ASSERT_EQ(middle->cue_start_ms, 1600);
    ASSERT_EQ(middle->cue_end_ms, 3200);
    QSignalSpy started(&playback(), &PlaybackController::trackStarted);
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());

    playback().play_row(1);
    ASSERT_TRUE(wait_playing_past(1600 + 300)) << player_state();
    EXPECT_EQ(widgets().seek_slider->maximum(), 1600);
    EXPECT_LT(widgets().seek_slider->value(), 1600);
    EXPECT_EQ(widgets().elapsed_label->text(), u"0:00");
    EXPECT_EQ(widgets().track_title_label->text(), u"Middle");

    ASSERT_TRUE(wait_for([&] { return started.count() == 2; }, 4000));
    ASSERT_TRUE(wait_playing_past(3200 + 600)) << player_state();
    EXPECT_EQ(rows_of(started), (QList<int>{1, 2}));
    EXPECT_EQ(widgets().track_title_label->text(), u"High");
    EXPECT_LT(widgets().seek_slider->value(), 1000);
    ASSERT_TRUE(wait_for([&] { return status() == u"Reached the end of the playlist."; }, 4000));
    run_for(400);

    // The middle tone first, then the high one; the low segment before them is never heard.
    const std::vector<float> heard = recorder.stop();
    const std::size_t start = first_sound(heard);
    ASSERT_LT(start + 2 * RATE, heard.size()) << profile(heard);
    EXPECT_GT(level(heard, 880, start + RATE / 20, start + RATE / 2), 0.05) << profile(heard);
    EXPECT_LT(peak_level(heard, 1320, start, start + RATE), 0.005) << profile(heard);
    EXPECT_GT(peak_level(heard, 1320, start + RATE * 3 / 2), 0.05) << profile(heard);
    EXPECT_LT(peak_level(heard, 440), 0.005) << profile(heard);
}

TEST_F(CuePlaybackTest, ReportsBeforeTheDeferredCheckAdvanceOnlyOnce)
{
    QSignalSpy started(&playback(), &PlaybackController::trackStarted);
    playback().play_row(0);
    ASSERT_TRUE(wait_playing_past(200)) << player_state();
    // More position reports past the segment's end arrive before the deferred check runs.
    SharedPlayer *first_player = player();
    bool repeated = false;
    QObject::connect(first_player, &SharedPlayer::positionChanged, first_player, [&](qint64 position) {
        if (position < 1600 || repeated)
            return;
        repeated = true;
        Q_EMIT first_player->positionChanged(position + 1);
        Q_EMIT first_player->positionChanged(position + 2);
    });
    playback().seek_to(1300);
    ASSERT_TRUE(wait_for([&] { return started.count() == 2; }, 4000));
    EXPECT_TRUE(repeated);
    run_for(800);
    EXPECT_EQ(rows_of(started), (QList<int>{0, 1}));
    EXPECT_EQ(playback().current_row(), 1);
    EXPECT_EQ(player()->playback_state(), QMediaPlayer::PlayingState);
}

// How long a recording sounds: from its first to its last sound, less the silent runs of 5 ms or
// more between; `last` is where the last sound ends.
struct Sounding
{
    std::size_t length = 0, last = 0;
};
Sounding sounding(const std::vector<float> &heard)
{
    const std::size_t first = first_sound(heard);
    Sounding sound{0, heard.size()};
    while (sound.last > first && std::abs(heard[sound.last - 1]) <= 0.01f)
        --sound.last;
    sound.length = sound.last - first;
    for (const Span &gap : silent_gaps(heard, 0.01f, MonitorRecorder::RATE / 200))
        sound.length -= gap.length();
    return sound;
}

class GaplessTest : public PlaybackFixture
{
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        add({u"gapless_1.flac"_s, u"gapless_2.flac"_s});
        widgets().gapless_check->setChecked(true);
    }
};

TEST_F(GaplessTest, ThePreloadIsPreparedActivatedAndNeverDrivesTheTransportBar)
{
    EXPECT_EQ(status(), u"Gapless playback enabled.");
    EXPECT_EQ(settings.value(u"playback/gapless"_s).toString(), u"true");
    const std::vector<TrackPtr> tracks = window->model().tracks();
    QSignalSpy started(&playback(), &PlaybackController::trackStarted);
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    playback().play_row(0);
    ASSERT_TRUE(wait_playing_past(100)) << player_state();
    widgets().volume_slider->setValue(60);
    SharedPlayer *first = player();
    SharedPlayer *second = playback().shared().preload_player();
    EXPECT_EQ(playback().preloaded_track(), tracks[1]);
    EXPECT_EQ(playback().shared().preload_source(), QUrl::fromLocalFile(tracks[1]->path));

    // Whatever the preload player reports, the transport bar does not follow it.
    const int maximum = widgets().seek_slider->maximum();
    playback().shared().player()->pause();
    ASSERT_TRUE(wait_for([&] { return widgets().play_button->text() == u"▶"; }));
    const QString elapsed = widgets().elapsed_label->text(), remaining = widgets().remaining_label->text();
    Q_EMIT second->durationChanged(99000);
    Q_EMIT second->positionChanged(45000);
    Q_EMIT second->playbackStateChanged(QMediaPlayer::PlayingState);
    Q_EMIT second->mediaStatusChanged(QMediaPlayer::EndOfMedia);
    EXPECT_EQ(widgets().seek_slider->maximum(), maximum);
    EXPECT_EQ(widgets().elapsed_label->text(), elapsed);
    EXPECT_EQ(widgets().remaining_label->text(), remaining);
    EXPECT_EQ(widgets().play_button->text(), u"▶");
    EXPECT_EQ(started.count(), 1);
    playback().toggle_playback();

    // Before the end the preload player takes the next file while the first one still plays; then
    // it takes over, and the other player lets go of its file.
    ASSERT_TRUE(wait_for([&] { return playback().shared().preload_started(); }, 4000));
    EXPECT_EQ(player(), first);
    EXPECT_EQ(second->source(), QUrl::fromLocalFile(tracks[1]->path));
    EXPECT_EQ(started.count(), 1);
    ASSERT_TRUE(wait_for([&] { return started.count() == 2; }, 4000));
    EXPECT_EQ(player(), second);
    EXPECT_EQ(playback().shared().preload_player(), first);
    EXPECT_TRUE(first->source().isEmpty());
    EXPECT_EQ(player()->source(), QUrl::fromLocalFile(tracks[1]->path));
    EXPECT_EQ(widgets().seek_slider->maximum(), 1200);
    ASSERT_TRUE(wait_playing_past(100)) << player_state();
    EXPECT_EQ(widgets().play_button->text(), u"\u275a\u275a");
    EXPECT_EQ(playback().current_row(), 1);
    EXPECT_EQ(playback().preloaded_track(), nullptr); // nothing follows the last track
    EXPECT_FLOAT_EQ(playback().shared().output_volume(), 0.6f);
    ASSERT_TRUE(wait_for([&] { return status() == u"Reached the end of the playlist."; }, 4000));
    run_for(300);

    // Both files were heard in full: 2 × 1200 ms of one tone once the silences between are taken
    // away (the pause, the hand-over). The pause may cost a few tens of milliseconds the server
    // had buffered, and the hand-over may overlap by a few; a hand-over that loses the second
    // file's start (~145 ms when a waiting player resumes) falls short.
    const std::vector<float> heard = recorder.stop();
    const Sounding sound = sounding(heard);
    EXPECT_GE(sound.length, std::size_t(RATE) * 2300 / 1000) << profile(heard);
    EXPECT_GT(level(heard, 1000, sound.last - RATE / 2, sound.last), 0.04);
}

TEST_F(GaplessTest, TheNextFileIsUnheardUntilItsTurnAndThenHeardFromItsStart)
{
    window->clear_current_playlist();
    add({u"tone_660.flac"_s, u"tone_990.flac"_s});
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    playback().play_row(0);
    ASSERT_TRUE(wait_for([&] { return playback().current_row() == 1; }, 5000));
    ASSERT_TRUE(wait_for([&] { return status() == u"Reached the end of the playlist."; }, 5000));
    run_for(300);

    // While the first file plays, the primed second one leaks nothing into it; then both are
    // heard in full once the silence of the hand-over is taken away, the second from its start.
    const std::vector<float> heard = recorder.stop();
    const std::size_t start = first_sound(heard);
    ASSERT_LT(start, heard.size());
    EXPECT_GT(level(heard, 660, start + RATE / 10, start + RATE), 0.04) << profile(heard);
    EXPECT_LT(peak_level(heard, 990, start, start + RATE), 0.01) << profile(heard);
    std::size_t last = heard.size();
    while (last > start && std::abs(heard[last - 1]) <= 0.01f)
        --last;
    std::size_t sounding = last - start;
    std::size_t second = start + std::size_t(RATE) * 1200 / 1000; // where it joins without a gap
    for (const Span &gap : silent_gaps(heard, 0.01f, RATE / 200)) {
        sounding -= gap.length();
        second = gap.end;
    }
    EXPECT_GE(sounding, std::size_t(RATE) * 2350 / 1000) << profile(heard);
    EXPECT_GT(level(heard, 990, second + RATE / 50, second + RATE / 10), 0.04) << profile(heard);
}

// The join does not wait on the event loop: with both cores busy beside the window, the second
// file's first sample still follows the first file's last one.
TEST_F(GaplessTest, TheJoinHoldsWhileBothCoresAreBusy)
{
    window->clear_current_playlist();
    add({u"tone_660.flac"_s, u"tone_990.flac"_s});
    const BusyLoad busy(2);
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    playback().play_row(0);
    ASSERT_TRUE(wait_for([&] { return status() == u"Reached the end of the playlist."; }, 8000));
    run_for(300);
    const std::vector<float> heard = recorder.stop();
    ASSERT_GT(level(heard, 990, 0, heard.size()), 0.04) << profile(heard);
    // A join of the two files' samples has no silence of its own; a hand-over between two streams
    // under this load left 2–80 ms.
    const JoinSilence silence = join_silence(heard, 660, 990);
    EXPECT_LE(silence.at_join, std::size_t(RATE) * 3 / 1000) << profile(heard);
    RecordProperty("join_silence_ms", QString::number(1000.0 * double(silence.at_join) / RATE).toStdString());
}

// A next file that cannot be played fails on its own: the file playing is heard to its end, and
// then the broken one reports its error as it would when started alone.
TEST_F(GaplessTest, ANextFileThatCannotBePlayedLeavesThePlayingOneWhole)
{
    window->clear_current_playlist();
    add({u"tone_660.flac"_s});
    const QString broken = files.path(u"broken.flac"_s);
    write_bytes(broken, "this is not audio");
    window->add_paths({broken});
    ASSERT_EQ(window->model().rowCount(), 2);
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    playback().play_row(0);
    ASSERT_TRUE(wait_for([&] { return status().startsWith(u"Playback error: "); }, 8000))
        << status().toStdString();
    run_for(300);
    const std::vector<float> heard = recorder.stop();
    EXPECT_EQ(playback().current_row(), 1);
    EXPECT_NE(player()->playback_state(), QMediaPlayer::PlayingState);
    // 1200 ms of the tone, less what a restart at its place may cost.
    const Sounding sound = sounding(heard);
    EXPECT_GE(sound.length, std::size_t(RATE) * 1100 / 1000) << profile(heard);
    EXPECT_GT(level(heard, 660, sound.last - RATE / 5, sound.last), 0.04) << profile(heard);
}

TEST_F(GaplessTest, APreloadErrorClearsThePreloadSilentlyAndTurningGaplessOffReleasesIt)
{
    playback().play_row(0);
    ASSERT_TRUE(wait_playing_past(100)) << player_state();
    SharedPlayer *preload = playback().shared().preload_player();
    ASSERT_NE(playback().preloaded_track(), nullptr);
    window->statusBar()->clearMessage();
    Q_EMIT preload->errorOccurred(QMediaPlayer::ResourceError, u"cannot read"_s);
    EXPECT_EQ(playback().preloaded_track(), nullptr);
    EXPECT_TRUE(preload->source().isEmpty());
    EXPECT_EQ(status(), QString());

    // Repeat one preloads the same file again; switching gapless off lets go of it at once.
    widgets().repeat_combo->setCurrentIndex(widgets().repeat_combo->findData(u"one"_s));
    EXPECT_EQ(playback().preloaded_track(), window->model().tracks()[0]);
    widgets().gapless_check->setChecked(false);
    EXPECT_EQ(playback().preloaded_track(), nullptr);
    EXPECT_TRUE(preload->source().isEmpty());
    EXPECT_EQ(settings.value(u"playback/gapless"_s).toString(), u"false");
}

} // namespace
} // namespace vellora::test
