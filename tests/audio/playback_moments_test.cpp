// Playback in the real window at the moments a listener meets and the ordinary tests pass by: a
// command right at a gapless hand-over, a file damaged in its middle, a rating of the file read
// ahead, a change of what follows while paused, a hand-over that fails, a start inside a file that
// never becomes seekable, the lyrics editor's first play, and the trace's change of mode.
#include "audio/exclusive_player.h"
#include "audio/output_devices.h"
#include "core/i18n.h"
#include "playback_fixture.h"
#include "support/tone_files.h"
#include "ui/lyrics/synced_lyrics_editor.h"
#include "ui/playback/seek_visualizer.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QThread>

using namespace Qt::StringLiterals;

namespace vellora::test {
namespace {

const QString DIFFERENT_FORMAT =
    u"The next track uses a different audio format; ALSA Exclusive will use a normal transition."_s;

class PlaybackMomentsTest : public PlaybackFixture
{
protected:
    ExclusivePlayer &exclusive() { return playback().exclusive(); }

    void choose_exclusive_pulse()
    {
        QComboBox *mode = widgets().output_mode_combo;
        mode->setCurrentIndex(mode->findData(u"exclusive"_s));
        const int pulse = widgets().device_combo->findText(u"pulse"_s);
        ASSERT_GE(pulse, 0) << "ALSA's pulse device is not listed";
        widgets().device_combo->setCurrentIndex(pulse);
    }

    QString exclusive_device_note()
    {
        const ExclusiveOutputDevice &device =
            playback().exclusive_devices()[std::size_t(widgets().device_combo->currentIndex())];
        return u"ALSA Exclusive • Default %1 kHz • Up to %2 ch • Volume 100%"_s
            .arg(khz_figure(device.default_rate))
            .arg(device.channels);
    }

    // Plays row 0 in exclusive mode and returns once the stream has run on into row 1's file and
    // before the window has been told (no events are processed meanwhile).
    bool run_into_next_row()
    {
        playback().play_row(0);
        if (!wait_for(
                [&] { return exclusive().state() == PlayerState::Playing && exclusive().position() > 800; },
                5000))
            return false;
        const QString next = window->model().tracks()[1]->path;
        QElapsedTimer waited;
        waited.start();
        while (exclusive().path() != next && waited.elapsed() < 3000)
            QThread::msleep(1);
        return exclusive().path() == next;
    }

    QString write_tone(const QString &name, const ToneFile &tone)
    {
        const QString path = files.path(name);
        EXPECT_TRUE(write_tone_file(path, tone)) << name.toStdString();
        return path;
    }
};

// Pause, seek and stop given right after the stream ran on into the next track: no false "different
// audio format" message; a seek stays in the track shown, a pause follows the reported switch, and
// after a stop the output note describes the device again.
TEST_F(PlaybackMomentsTest, CommandsAtAnUnreportedExclusiveHandOverAreOrderedWithIt)
{
    add({u"gapless_1.flac"_s, u"gapless_2.flac"_s});
    choose_exclusive_pulse();
    widgets().gapless_check->setChecked(true);
    const std::vector<TrackPtr> tracks = window->model().tracks();
    const struct
    {
        const char *name;
        std::function<void()> command;
        int row;
        PlayerState state;
    } cases[] = {
        {"pause", [&] { playback().toggle_playback(); }, 1, PlayerState::Paused},
        {"seek", [&] { playback().seek_to(300); }, 0, PlayerState::Playing},
        {"stop", [&] { playback().stop_playback(); }, 0, PlayerState::Stopped},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        playback().stop_playback();
        ASSERT_TRUE(run_into_next_row());
        QSignalSpy messages(window->statusBar(), &QStatusBar::messageChanged);
        c.command();
        run_for(100);
        for (const QList<QVariant> &message : messages)
            EXPECT_NE(message.at(0).toString(), DIFFERENT_FORMAT);
        EXPECT_EQ(exclusive().state(), c.state);
        EXPECT_EQ(playback().current_row(), c.row);
        if (c.state != PlayerState::Stopped) {
            EXPECT_EQ(exclusive().path(), tracks[std::size_t(c.row)]->path);
        }
        if (c.state == PlayerState::Playing) {
            EXPECT_GE(exclusive().position(), 300);
            EXPECT_LT(exclusive().position(), 800);
        }
        if (c.state == PlayerState::Stopped)
            EXPECT_EQ(widgets().output_note_label->text(), exclusive_device_note());
        else
            EXPECT_NE(widgets().output_note_label->text(), exclusive_device_note());
        EXPECT_TRUE(dialogs->notices.isEmpty()) << dialogs->notices.join(u" | "_s).toStdString();
    }
}

// A file damaged in its middle stops the exclusive stream with the engine's error: the window says
// so once and goes on in shared mode with the same track, never silently with the next one.
TEST_F(PlaybackMomentsTest, ADamagedFileInExclusiveModeFallsBackToSharedOutput)
{
    const QString damaged =
        write_tone(u"damaged.flac"_s, {22050, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 440.0, 3.0, 0.5});
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        ASSERT_TRUE(file.seek(size / 2));
        QByteArray junk(int(size / 10), '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7) & 0xff);
        ASSERT_EQ(file.write(junk), junk.size());
    }
    window->add_paths({damaged, files.copy(u"playback/gapless_2.flac"_s)});
    choose_exclusive_pulse();
    widgets().gapless_check->setChecked(true);
    QSignalSpy started(&playback(), &PlaybackController::trackStarted);
    playback().play_row(0);
    ASSERT_TRUE(wait_for([&] { return !dialogs->notices.isEmpty(); }, 8000));
    ASSERT_EQ(dialogs->notices.size(), 1);
    EXPECT_TRUE(dialogs->notices[0].startsWith(
        u"Switched from ALSA Exclusive to Standard Playback: The file could not be decoded to its end: "_s))
        << dialogs->notices[0].toStdString();
    EXPECT_EQ(widgets().output_mode_combo->currentData().toString(), u"shared");
    EXPECT_EQ(playback().current_row(), 0);
    EXPECT_EQ(rows_of(started), QList<int>{0});
    EXPECT_EQ(player()->source(), SharedPlayback::file_url(damaged));
}

// The next file, queued in exclusive mode, is open and read ahead: a rating of it waits for the
// stop, and the stop's own message tells the outcome beside the reason playback stopped.
TEST_F(PlaybackMomentsTest, TheQueuedFileCountsAsInUseAndTheStopTellsBoth)
{
    add({u"gapless_1.flac"_s, u"gapless_2.flac"_s});
    choose_exclusive_pulse();
    widgets().gapless_check->setChecked(true);
    const TrackPtr next = window->model().tracks()[1];
    playback().play_row(0);
    ASSERT_EQ(exclusive().successor_path(), next->path);
    const QByteArray before = read_bytes(next->path);

    next->set_tag_value(RATING_WMP_KEY, 4);
    playback().save_playback_rating(1, 0, 4);
    EXPECT_EQ(status(), u"Set Rating WMP to 4/5. It will be saved automatically when playback stops.");
    EXPECT_EQ(playback().pending_playback_ratings(), std::vector<TrackPtr>{next});
    EXPECT_EQ(read_bytes(next->path), before);

    // Both tracks play to the end of the playlist; the stop writes the rating.
    ASSERT_TRUE(wait_for([&] { return status().startsWith(u"Reached the end of the playlist."_s); }, 8000))
        << status().toStdString() << ", row " << playback().current_row() << ", "
        << player_state_name(exclusive().state()).toStdString();
    EXPECT_EQ(status(), u"Reached the end of the playlist. • Saved deferred ratings for 1 track.");
    EXPECT_TRUE(playback().pending_playback_ratings().empty());
    EXPECT_NE(read_bytes(next->path), before);
}

// A held-back rating that cannot be written when the window closes is told, not dropped.
TEST_F(PlaybackMomentsTest, ARatingThatFailsAtCloseIsTold)
{
    add({u"tone_660.flac"_s});
    const TrackPtr track = window->model().tracks()[0];
    playback().play_row(0);
    track->set_tag_value(RATING_WMP_KEY, 2);
    playback().save_playback_rating(0, 0, 2);
    ASSERT_EQ(playback().pending_playback_ratings().size(), 1u);
    playback().release_playback_sources();
    ASSERT_TRUE(QFile::remove(track->path));
    playback().flush_pending_ratings();
    ASSERT_EQ(dialogs->notices.size(), 1);
    EXPECT_TRUE(dialogs->notices[0].startsWith(
        u"Ratings Not Saved: Some deferred ratings could not be saved: \ntone_660.flac: "_s))
        << dialogs->notices[0].toStdString();
}

// In shared mode the successor is prepared again whenever what follows may have changed, paused
// near the end of a track or not; resumed, the right track follows.
TEST_F(PlaybackMomentsTest, AChangeWhilePausedPreparesTheSuccessorAgain)
{
    add({u"long_440.flac"_s, u"tone_660.flac"_s, u"tone_990.flac"_s});
    const std::vector<TrackPtr> tracks = window->model().tracks();
    const auto url = [&](int row) { return SharedPlayback::file_url(tracks[std::size_t(row)]->path); };
    const struct
    {
        const char *name;
        bool gapless_before;
        std::function<void()> change;
        QUrl expected;
    } cases[] = {
        {"gapless turned on", false, [&] { widgets().gapless_check->setChecked(true); }, url(1)},
        {"gapless turned off", true, [&] { widgets().gapless_check->setChecked(false); }, QUrl()},
        {"repeat one", true,
         [&] { widgets().repeat_combo->setCurrentIndex(widgets().repeat_combo->findData(u"one"_s)); },
         url(0)},
        {"next row removed", true, [&] { window->remove_rows({1}); }, url(2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        playback().stop_playback();
        if (window->model().rowCount() < 3) {
            window->model().clear_tracks();
            window->add_paths({tracks[0]->path, tracks[1]->path, tracks[2]->path});
        }
        widgets().repeat_combo->setCurrentIndex(widgets().repeat_combo->findData(u"off"_s));
        widgets().gapless_check->setChecked(c.gapless_before);
        playback().play_row(0);
        ASSERT_TRUE(wait_playing_past(0)) << player_state();
        playback().seek_to(6300);
        ASSERT_TRUE(wait_playing_past(6300)) << player_state();
        playback().toggle_playback();
        ASSERT_TRUE(wait_for([&] { return player()->playback_state() == QMediaPlayer::PausedState; }));
        c.change();
        EXPECT_EQ(playback().shared().preload_source(), c.expected);
    }

    // Heard: with the next row removed while paused, the 990 Hz track follows, not the 660 Hz one.
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    playback().toggle_playback();
    ASSERT_TRUE(wait_for([&] { return playback().current_row() == 1 && player()->position() > 500; }, 8000))
        << player_state();
    const std::vector<float> heard = recorder.stop();
    EXPECT_GT(peak_level(heard, 990), 0.05) << profile(heard);
    EXPECT_LT(peak_level(heard, 660), 0.01) << profile(heard);
}

// An error of the heard player while the next file already starts ahead of its end stops both:
// nothing plays on under a stopped transport bar.
TEST_F(PlaybackMomentsTest, ASharedErrorDuringAHandOverStopsTheHandOverToo)
{
    add({u"tone_660.flac"_s, u"tone_990.flac"_s});
    widgets().gapless_check->setChecked(true);
    SharedPlayback &shared = playback().shared();
    bool failed = false;
    // The worst moment: right as the next file starts.
    const QMetaObject::Connection at_handover =
        QObject::connect(&shared, &SharedPlayback::handoverDue, window.get(), [&] {
            QTimer::singleShot(0, window.get(), [&] {
                if (!shared.preload_started())
                    return;
                failed = true;
                Q_EMIT player()->errorOccurred(QMediaPlayer::ResourceError, u"The stream broke."_s);
            });
        });
    playback().play_row(0);
    ASSERT_TRUE(wait_for([&] { return failed; }, 5000)) << player_state();
    QObject::disconnect(at_handover);
    EXPECT_EQ(status(), u"Playback error: The stream broke.");
    EXPECT_FALSE(shared.preload_started());
    EXPECT_EQ(shared.preload_player()->playback_state(), QMediaPlayer::StoppedState);
    EXPECT_EQ(player()->playback_state(), QMediaPlayer::StoppedState);
    run_for(500);
    EXPECT_EQ(playback().current_row(), 0);
    EXPECT_EQ(shared.preload_player()->playback_state(), QMediaPlayer::StoppedState);
}

// A start inside a file that never becomes seekable (through the seam in front of the player's
// answer) is heard after its time limit, with a message; a device change meanwhile keeps its
// place; a hand-over swapped in meanwhile is heard at full level.
TEST_F(PlaybackMomentsTest, AStartThatNeverBecomesSeekableIsHeardAfterItsLimit)
{
    files.copy(u"playback/disc.flac"_s);
    window->add_paths({files.copy(u"playback/disc.cue"_s)});
    ASSERT_EQ(window->model().rowCount(), 3);
    SharedPlayback &shared = playback().shared();
    shared.set_seekable_query([](const SharedPlayer *) { return false; });

    playback().play_row(1); // 1.6 s into the image
    ASSERT_TRUE(shared.starting());
    ASSERT_TRUE(wait_playing_past(300)) << player_state();
    playback().select_audio_device(widgets().device_combo->currentIndex());
    EXPECT_TRUE(shared.starting());
    EXPECT_EQ(shared.intended_position(), 1600);
    EXPECT_LT(shared.output_volume(), 0.01f);

    ASSERT_TRUE(wait_for([&] { return !shared.starting(); }, 6000)) << player_state();
    EXPECT_TRUE(status().startsWith(u"This file cannot be sought; it plays on from "_s))
        << status().toStdString();
    EXPECT_FLOAT_EQ(shared.output_volume(), 0.8f);

    // Swapped while silenced: the old output, now the preload one, is at the full level again.
    const QUrl image = player()->source();
    shared.play_from(image, 2000);
    ASSERT_LT(shared.output_volume(), 0.01f);
    shared.preload(image);
    shared.activate_preload();
    EXPECT_FLOAT_EQ(shared.preload_output_volume(), 0.8f);
    EXPECT_FLOAT_EQ(shared.output_volume(), 0.8f);
}

// The editor's own player: its first play is heard at once, however long the editor stood open,
// and its time moves from the first block heard.
TEST_F(PlaybackMomentsTest, TheLyricsEditorsFirstPlayIsHeardAtOnce)
{
    add({u"long_440.flac"_s});
    SyncedLyricsEditor editor(window->model().tracks()[0], *dialogs);
    editor.show();
    editor.text_edit()->setPlainText(u"one\ntwo"_s);
    editor.prepare_lines();
    editor.table()->setFocus();
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    run_for(2500); // the editor stands open a while before the user plays
    const std::size_t pressed = recorder.snapshot().size();
    QTest::keyClick(editor.table(), Qt::Key_Space);
    ASSERT_TRUE(wait_for([&] { return editor.current_time() >= 600; }, 5000));
    const std::vector<float> heard = recorder.stop();
    const std::size_t first = first_sound(heard);
    ASSERT_LT(first, heard.size()) << profile(heard);
    EXPECT_LT(double(first) - double(pressed), 0.5 * RATE) << profile(heard);
    EXPECT_GT(peak_level(heard, 440, pressed), 0.05) << profile(heard);
}

// Choosing spectrum or waveform while the trace runs draws the new mode at once, not at the next
// tick.
TEST_F(PlaybackMomentsTest, ChangingTheTracesModeRedrawsAtOnce)
{
    add({u"long_440.flac"_s});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    playback().play_row(0);
    ASSERT_TRUE(wait_for([&] {
        return playback().visualizer().active() && !widgets().seek_slider->visualizer_values().empty();
    }));
    for (const QString &mode : {u"spectrum"_s, u"waveform"_s, u"spectrum"_s}) {
        SCOPED_TRACE(mode.toStdString());
        QSignalSpy drawn(&playback().visualizer(), &SeekVisualizer::valuesUpdated);
        playback().visualizer_mode_changed(mode);
        EXPECT_EQ(drawn.count(), 1);
    }
}

} // namespace
} // namespace vellora::test
