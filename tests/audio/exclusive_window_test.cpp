// The exclusive engine in the real window: ALSA's "pulse" device into the private daemon's null
// sink. The mode and device widgets, the output note, gapless hand-overs inside the running stream,
// CUE segments, every failure ending in shared output, and the seek bar's trace in both engines.
#include "audio/exclusive_player.h"
#include "audio/output_devices.h"
#include "audio/visualizer.h"
#include "core/file_ops.h"
#include "playback_fixture.h"
#include "ui/playback/seek_slider.h"
#include "ui/playback/seek_visualizer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <portaudio.h>

using namespace Qt::StringLiterals;

namespace vellora::test {
namespace {

// Whether this process holds `path` open (a descriptor in /proc/self/fd points at it).
bool holds_open(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(u"/proc/self/fd"_s);
    for (const QFileInfo &entry : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (entry.symLinkTarget() == target)
            return true;
    return false;
}

class ExclusiveWindowTest : public PlaybackFixture
{
protected:
    ExclusivePlayer &exclusive() { return playback().exclusive(); }
    bool exclusive_playing() { return exclusive().state() == PlayerState::Playing; }

    // Chooses the exclusive mode and ALSA's pulse device as a user does in the two combo boxes.
    void choose_exclusive_pulse()
    {
        QComboBox *mode = widgets().output_mode_combo;
        mode->setCurrentIndex(mode->findData(u"exclusive"_s));
        const int pulse = widgets().device_combo->findText(u"pulse"_s);
        ASSERT_GE(pulse, 0) << "ALSA's pulse device is not listed";
        widgets().device_combo->setCurrentIndex(pulse);
        ASSERT_EQ(exclusive().device_index(), playback().exclusive_devices()[std::size_t(pulse)].index);
    }

    bool wait_exclusive_past(qint64 source_ms, int timeout_ms = 8000)
    {
        return wait_for([&] { return exclusive_playing() && exclusive().position() > source_ms; },
                        timeout_ms);
    }
};

TEST_F(ExclusiveWindowTest, PlaysThroughTheChosenDeviceWithItsNoteAndFixedVolume)
{
    add({u"long_440.flac"_s});
    QComboBox *mode = widgets().output_mode_combo;
    mode->setCurrentIndex(mode->findData(u"exclusive"_s));
    EXPECT_EQ(status(), u"Playback mode: ALSA Exclusive (native)");
    EXPECT_EQ(settings.value(u"playback/output_mode"_s).toString(), u"exclusive");
    EXPECT_FALSE(widgets().volume_slider->isEnabled());
    EXPECT_EQ(widgets().volume_label->text(), u"Fixed volume");
    EXPECT_EQ(widgets().volume_slider->toolTip(),
              u"Volume is fixed at 100% in exclusive mode for bit-perfect output.");
    ASSERT_TRUE(widgets().device_combo->isEnabled());
    ASSERT_EQ(widgets().device_combo->count(), int(playback().exclusive_devices().size()));

    // ALSA lists "pulse" first, then "default" (also into the daemon): a choice of each is saved.
    const int pulse = widgets().device_combo->findText(u"pulse"_s);
    const int other = widgets().device_combo->findText(u"default"_s);
    ASSERT_GE(pulse, 0);
    ASSERT_GE(other, 0);
    widgets().device_combo->setCurrentIndex(other);
    EXPECT_EQ(status(), u"ALSA Exclusive output: default");
    EXPECT_EQ(settings.value(u"playback/wasapi_device_name"_s).toString(), u"default");
    widgets().device_combo->setCurrentIndex(pulse);
    const ExclusiveOutputDevice &device = playback().exclusive_devices()[std::size_t(pulse)];
    EXPECT_EQ(status(), u"ALSA Exclusive output: pulse");
    EXPECT_EQ(settings.value(u"playback/wasapi_device_name"_s).toString(), u"pulse");
    EXPECT_EQ(
        widgets().output_note_label->text(),
        u"ALSA Exclusive • Default %1 kHz • Up to %2 ch • Volume 100%"_s.arg(khz_figure(device.default_rate))
            .arg(device.channels));

    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());
    playback().play_row(0);
    ASSERT_TRUE(exclusive_playing());
    EXPECT_TRUE(player()->source().isEmpty()); // the shared engine stays idle
    const QString format = exclusive().output_format_text();
    const QString conversion = exclusive().conversion_note();
    EXPECT_EQ(format, u"8 kHz / 16 bit / 1 ch");
    EXPECT_FALSE(conversion.isEmpty());
    EXPECT_EQ(widgets().output_note_label->text(),
              u"ALSA Exclusive • "_s + format + u" • "_s + conversion + u" • Volume 100%"_s);
    EXPECT_EQ(status(), u"Exclusive output: "_s + format + u" • "_s + conversion);

    // The player's reports drive the transport bar.
    ASSERT_TRUE(wait_exclusive_past(1200));
    EXPECT_EQ(widgets().play_button->text(), u"\u275a\u275a"_s);
    EXPECT_EQ(widgets().seek_slider->maximum(), 7000);
    EXPECT_TRUE(wait_for([&] { return widgets().seek_slider->value() >= 1000; }, 1000));
    const std::vector<float> heard = recorder.stop();
    const std::size_t start = first_sound(heard);
    ASSERT_LT(start + RATE / 2, heard.size()) << profile(heard);
    EXPECT_GT(level(heard, 440, start + RATE / 10, start + RATE / 2), 0.1) << profile(heard);

    // Pausing keeps the place, playing on continues from it; a click on the groove seeks.
    playback().toggle_playback();
    EXPECT_EQ(exclusive().state(), PlayerState::Paused);
    EXPECT_EQ(widgets().play_button->text(), u"▶");
    const qint64 paused_at = exclusive().position();
    playback().toggle_playback();
    ASSERT_TRUE(exclusive_playing());
    EXPECT_GE(exclusive().position(), paused_at);
    Q_EMIT widgets().seek_slider->seekRequested(5000);
    EXPECT_TRUE(exclusive_playing());
    EXPECT_GE(exclusive().position(), 5000);
    EXPECT_TRUE(dialogs->notices.isEmpty()) << dialogs->notices.join(u" | "_s).toStdString();

    // Saving tags must be able to rewrite the file: releasing the sources closes it.
    const QString path = window->model().tracks()[0]->path;
    EXPECT_TRUE(holds_open(path));
    playback().release_playback_sources();
    EXPECT_EQ(exclusive().state(), PlayerState::Stopped);
    EXPECT_FALSE(holds_open(path));
}

// Stop and closing the window let go of the files in both engines before they return: no events
// run on the way (the posted one is still waiting), and the file can be renamed at once.
TEST_F(ExclusiveWindowTest, StopAndCloseLetGoOfTheFilesWithoutRunningEvents)
{
    add({u"long_440.flac"_s});
    const QString path = window->model().tracks()[0]->path;
    const QString moved = path + u".moved"_s;
    window->show();
    for (const bool exclusive_mode : {false, true}) {
        if (exclusive_mode)
            choose_exclusive_pulse();
        for (const bool closing : {false, true}) {
            SCOPED_TRACE(std::string(exclusive_mode ? "exclusive" : "shared") +
                         (closing ? ", close" : ", stop"));
            playback().play_row(0);
            ASSERT_TRUE(exclusive_mode ? wait_exclusive_past(300) : wait_playing_past(300)) << player_state();
            ASSERT_TRUE(holds_open(path));
            bool posted_event_ran = false;
            QTimer::singleShot(0, window.get(), [&] { posted_event_ran = true; });

            if (closing)
                window->close();
            else
                playback().stop_playback();
            EXPECT_FALSE(posted_event_ran);
            EXPECT_FALSE(holds_open(path));
            EXPECT_NO_THROW(rename_file(path, moved));
            EXPECT_NO_THROW(rename_file(moved, path));
            window->show();
            run_for(50);
        }
    }
}

TEST_F(ExclusiveWindowTest, AStreamFailureWhilePlayingResumesInSharedModeOnce)
{
    add({u"long_440.flac"_s});
    choose_exclusive_pulse();
    playback().play_row(0);
    ASSERT_TRUE(wait_exclusive_past(2000));
    QList<qint64> shared_positions;
    QObject::connect(player(), &SharedPlayer::positionChanged, window.get(),
                     [&](qint64 position) { shared_positions << position; });

    // The stream reports that it stopped on its own with an error, as a failing device does.
    const qint64 reached = exclusive().position();
    Q_EMIT exclusive()._streamFinished(false, u"The device went away."_s);

    ASSERT_EQ(dialogs->notices.size(), 1);
    EXPECT_EQ(dialogs->notices[0], u"Switched from ALSA Exclusive to Standard Playback: The device went away."
                                   "\n\nThis track will play in shared mode."_s);
    EXPECT_EQ(widgets().output_mode_combo->currentData().toString(), u"shared");
    EXPECT_EQ(settings.value(u"playback/output_mode"_s).toString(), u"shared");
    EXPECT_TRUE(widgets().volume_slider->isEnabled());
    EXPECT_EQ(exclusive().state(), PlayerState::Stopped);
    EXPECT_EQ(playback().current_row(), 0);
    ASSERT_TRUE(wait_playing_past(reached + 300)) << player_state();
    // It went on from where the exclusive stream was, not from the beginning.
    for (const qint64 position : shared_positions)
        EXPECT_FALSE(position > 600 && position < reached - 300) << "reported " << position;
    EXPECT_TRUE(widgets().output_note_label->text().startsWith(u"Shared mode • "_s));
    run_for(300);
    EXPECT_EQ(dialogs->notices.size(), 1);
}

// Failures before any sound: a file the engine cannot decode and a device that refuses every
// format. Each tells the user once and the track plays in shared mode instead.
TEST_F(ExclusiveWindowTest, AFailedStartTellsWhyAndPlaysTheTrackInSharedMode)
{
    const struct
    {
        const char *file;
        bool refuse_all;
        QString reason;
    } cases[] = {
        {"media/alac.m4a", false, u"This format cannot be decoded by the ALSA exclusive engine."_s},
        {"playback/tone_660.flac", true,
         u"The DAC rejected exclusive output in 8 kHz / 16 bit / 1 ch: The DAC rejected all attempted "
         u"formats "
         "(int16, int24) at 8 kHz. int24: Sample format not supported"_s},
    };
    choose_exclusive_pulse();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        playback().stop_playback();
        window->model().clear_tracks();
        window->add_paths({files.copy(QString::fromLatin1(c.file))});
        widgets().output_mode_combo->setCurrentIndex(widgets().output_mode_combo->findData(u"exclusive"_s));
        if (c.refuse_all)
            exclusive().set_format_support_query(
                [](const FormatQuery &) { return int(paSampleFormatNotSupported); });
        dialogs->notices.clear();

        playback().play_row(0);
        ASSERT_EQ(dialogs->notices.size(), 1);
        EXPECT_EQ(dialogs->notices[0], u"Switched from ALSA Exclusive to Standard Playback: "_s + c.reason +
                                           u"\n\nThis track will play in shared mode."_s);
        EXPECT_EQ(widgets().output_mode_combo->currentData().toString(), u"shared");
        EXPECT_EQ(exclusive().state(), PlayerState::Stopped);
        EXPECT_EQ(player()->source(), SharedPlayback::file_url(window->model().tracks()[0]->path));
        exclusive().set_format_support_query({});
    }
    ASSERT_TRUE(wait_playing_past(300)) << player_state(); // the refused one plays in shared mode
}

TEST_F(ExclusiveWindowTest, SameFormatTracksJoinInsideTheStreamOthersChangeNormally)
{
    add({u"gapless_1.flac"_s, u"gapless_2.flac"_s, u"tone_660.flac"_s});
    choose_exclusive_pulse();
    widgets().gapless_check->setChecked(true);
    QSignalSpy started(&playback(), &PlaybackController::trackStarted);
    QSignalSpy states(&exclusive(), &ExclusivePlayer::stateChanged);
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());

    playback().play_row(0);
    ASSERT_TRUE(exclusive_playing());
    // The hand-over to the second half of the tone happens inside the running stream.
    ASSERT_TRUE(wait_for([&] { return started.count() == 2; }, 4000));
    EXPECT_EQ(playback().current_row(), 1);
    EXPECT_EQ(window->table().currentIndex().row(), 1);
    EXPECT_EQ(widgets().track_title_label->text(), u"gapless_2");
    EXPECT_EQ(states.count(), 1) << "the stream was reopened";
    // The third track has another rate: it cannot be queued, which the status bar says.
    EXPECT_EQ(status(),
              u"The next track uses a different audio format; ALSA Exclusive will use a normal transition.");

    ASSERT_TRUE(wait_for([&] { return started.count() == 3; }, 4000));
    EXPECT_EQ(rows_of(started), (QList<int>{0, 1, 2}));
    ASSERT_TRUE(wait_exclusive_past(300));
    EXPECT_EQ(exclusive().output_format_text(), u"8 kHz / 16 bit / 1 ch");
    ASSERT_TRUE(wait_for([&] { return status() == u"Reached the end of the playlist."; }, 4000));
    run_for(200);

    // One continuous 1 kHz tone across the first hand-over, then the 660 Hz one.
    const std::vector<float> heard = recorder.stop();
    const std::size_t start = first_sound(heard);
    ASSERT_LT(start + 3 * RATE, heard.size()) << profile(heard);
    std::vector<float> joined(heard.begin() + std::ptrdiff_t(start),
                              heard.begin() + std::ptrdiff_t(start + RATE * 23 / 10));
    EXPECT_TRUE(silent_gaps(joined).empty()) << profile(heard);
    EXPECT_GT(peak_level(heard, 660, start + RATE * 5 / 2), 0.1) << profile(heard);
    EXPECT_TRUE(dialogs->notices.isEmpty());
}

TEST_F(ExclusiveWindowTest, ACueSegmentEndsByItselfAndTheWindowAdvancesOnce)
{
    files.copy(u"playback/disc.flac"_s);
    window->add_paths({files.copy(u"playback/disc.cue"_s)});
    ASSERT_EQ(window->model().rowCount(), 3);
    choose_exclusive_pulse();
    QSignalSpy started(&playback(), &PlaybackController::trackStarted);
    MonitorRecorder recorder(server);
    ASSERT_TRUE(recorder.start());

    playback().play_row(1);
    ASSERT_TRUE(wait_exclusive_past(1600 + 200));
    EXPECT_EQ(widgets().seek_slider->maximum(), 1600);
    ASSERT_TRUE(wait_for([&] { return started.count() == 2; }, 4000));
    run_for(500);
    EXPECT_EQ(rows_of(started), (QList<int>{1, 2}));
    EXPECT_EQ(widgets().track_title_label->text(), u"High");
    const std::vector<float> heard = recorder.stop();
    EXPECT_GT(peak_level(heard, 880), 0.1) << profile(heard);
    EXPECT_LT(peak_level(heard, 440), 0.01) << profile(heard);
}

// The trace follows the engine in use: the exclusive player's latest block, or the shared
// player's file at its position. It moves while playing and is empty once playback stops.
TEST_F(ExclusiveWindowTest, TheTraceMovesInBothModesAndFollowsTheMenu)
{
    add({u"long_440.flac"_s});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    SeekSlider *slider = widgets().seek_slider;
    EXPECT_EQ(slider->visualizer_mode(), u"waveform");

    const auto trace_moves = [&] {
        QSignalSpy announced(&playback().visualizer(), &SeekVisualizer::valuesUpdated);
        EXPECT_TRUE(wait_for([&] { return slider->trace_visible(); }, 3000));
        const std::vector<double> first = slider->visualizer_values();
        EXPECT_EQ(int(first.size()), visualizer_point_count(slider->width()));
        EXPECT_TRUE(wait_for([&] { return slider->visualizer_values() != first; }, 2000));
        EXPECT_TRUE(playback().visualizer().active());
        // Every new trace is announced too (the lyrics viewer's seek bar draws the same one).
        ASSERT_FALSE(announced.isEmpty());
        EXPECT_EQ(announced.last().at(0).value<std::vector<double>>(), slider->visualizer_values());
    };
    for (const bool exclusive_mode : {false, true}) {
        SCOPED_TRACE(exclusive_mode ? "exclusive" : "shared");
        if (exclusive_mode)
            choose_exclusive_pulse();
        playback().play_row(0);
        ASSERT_TRUE(wait_for([&] { return playback().playback_is_active(); }));
        trace_moves();
        if (exclusive_mode)
            EXPECT_FALSE(playback().visualizer().shared_tap().is_open());
        else
            EXPECT_TRUE(playback().visualizer().shared_tap().is_open());

        playback().stop_playback();
        EXPECT_FALSE(slider->trace_visible());
        EXPECT_TRUE(slider->visualizer_values().empty());
        EXPECT_FALSE(playback().visualizer().active());
        EXPECT_FALSE(playback().visualizer().shared_tap().is_open());
    }

    // The menu's modes while playing: spectrum has the tone's peak, "off" stops the timer at once,
    // and choosing a visible mode again starts it at once.
    playback().play_row(0);
    ASSERT_TRUE(wait_exclusive_past(500));
    QMenu *visualizer_menu = nullptr;
    for (QMenu *menu : window->menuBar()->findChildren<QMenu *>())
        if (QString(menu->title()).remove(u'&') == u"Seek Bar Visualizer") // without its access key
            visualizer_menu = menu;
    ASSERT_TRUE(visualizer_menu);
    const auto action = [&](const QString &mode) {
        for (QAction *a : visualizer_menu->actions())
            if (a->data().toString() == mode)
                return a;
        return static_cast<QAction *>(nullptr);
    };
    action(u"spectrum"_s)->trigger();
    EXPECT_EQ(settings.value(u"appearance/seek_visualizer"_s).toString(), u"spectrum");
    EXPECT_EQ(slider->visualizer_mode(), u"spectrum");
    ASSERT_TRUE(wait_for([&] {
        const std::vector<double> &values = slider->visualizer_values();
        return !values.empty() && *std::max_element(values.begin(), values.end()) > 0.5;
    }));
    action(u"off"_s)->trigger();
    EXPECT_FALSE(playback().visualizer().active());
    EXPECT_TRUE(slider->visualizer_values().empty());
    action(u"waveform"_s)->trigger();
    EXPECT_TRUE(playback().visualizer().active());
    EXPECT_FALSE(slider->visualizer_values().empty());
}

} // namespace
} // namespace vellora::test
