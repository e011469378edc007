// The synchronised lyrics viewer, real and offscreen, over real audio files and LRC sidecars in a
// temporary folder; and the window's side of it.
#include "core/i18n.h"
#include "core/lrc.h"
#include "core/playlist_model.h"
#include "support/fixtures.h"
#include "tags/tag_reader.h"
#include "ui/lyrics/lyrics_windows.h"
#include "ui/lyrics/synced_lyrics_editor.h"
#include "ui/lyrics/synced_lyrics_viewer.h"
#include "ui/playback/seek_slider.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// An empty slot among the three lines shows SPACE. NOTE is shown before the first line, during an
// empty timed line, and in place of missing artwork.
const QString SPACE = u" "_s;
const QString NOTE = u"♪"_s;

// A copy of an audio fixture read as a track, with an LRC sidecar holding `lrc` (none when empty).
TrackPtr track_with_sidecar(FixtureCopies &files, const QString &fixture, const QString &as,
                            const QString &lrc)
{
    // The sidecar path comes from lrc_path_for_audio, and the LRC text is written as UTF-8.
    const QString path = files.copy(fixture, as);
    auto track = std::make_shared<Track>(from_path(path));
    if (!lrc.isEmpty())
        write_bytes(lrc_path_for_audio(path), lrc.toUtf8());
    return track;
}

// The three labels in order: previous, current and next.
QStringList lines(const SyncedLyricsViewer &viewer)
{
    return {viewer.previous_line()->text(), viewer.current_line()->text(), viewer.next_line()->text()};
}

// A title tag, an empty timed line at 2 s that marks an instrumental break, and two lines that
// share 3 s.
const QString SONG =
    u"[ti:Song]\n[00:01.00]一行目\n[00:02.00]\n[00:03.00]三行目A\n[00:03.00]三行目B\n[00:05.00]最後\n"_s;

} // namespace

TEST(SyncedLyricsViewerTest, ThreeLinesFollowThePosition)
{
    FixtureCopies files;
    const TrackPtr track = track_with_sidecar(files, u"media/plain.flac"_s, u"song.flac"_s, SONG);
    SyncedLyricsViewer viewer(track, u"dark"_s, u"waveform"_s);
    // Five entries: the title tag is not one of them, but the empty timed line is.
    ASSERT_EQ(viewer.entries().size(), 5u);
    EXPECT_FALSE(viewer.lyrics_panel()->isHidden());

    const struct
    {
        qint64 position;
        QStringList expected;
    } cases[] = {
        {0, {SPACE, NOTE, u"一行目"_s}},                 // before the first line
        {999, {SPACE, NOTE, u"一行目"_s}},               // 1 ms before it
        {1000, {SPACE, u"一行目"_s, SPACE}},             // on it; the next is an empty (instrumental) line
        {2500, {u"一行目"_s, NOTE, u"三行目A"_s}},       // an instrumental break shows the note
        {3000, {u"三行目A"_s, u"三行目B"_s, u"最後"_s}}, // equal times: the last of them is current
        {4999, {u"三行目A"_s, u"三行目B"_s, u"最後"_s}},
        {60000, {u"三行目B"_s, u"最後"_s, SPACE}}, // after the last line
        {-500, {SPACE, NOTE, u"一行目"_s}},        // negative counts as 0
    };
    for (const auto &c : cases) {
        // Every case reports a 10 s duration, so the slider range stays the same across the cases.
        viewer.set_position(c.position, 10000);
        EXPECT_EQ(lines(viewer), c.expected) << c.position;
    }
    viewer.set_position(2500, 10000);
    // 2500 ms shows as 0:02 and the remaining 7500 ms as 0:07, so both are cut to whole seconds;
    // the remaining time uses a minus sign rather than a hyphen.
    EXPECT_EQ(viewer.elapsed_label()->text(), u"0:02"_s);
    EXPECT_EQ(viewer.remaining_label()->text(), u"−0:07"_s);
    EXPECT_EQ(viewer.seek_slider()->value(), 2500);
    // A duration report of 0 keeps the range.
    viewer.set_position(2500, 0);
    // A reported duration of zero is ignored, and the range from the earlier calls stays.
    EXPECT_EQ(viewer.seek_slider()->maximum(), 10000);
}

TEST(SyncedLyricsViewerTest, ACueTrackReadsItsOwnSidecarAndCountsFromItsStart)
{
    FixtureCopies files;
    const QString image = files.copy(u"media/plain.flac"_s, u"Album.flac"_s);
    write_bytes(files.path(u"Album.lrc"_s), "[00:01.00]image sidecar\n");
    write_bytes(files.path(u"Album - Track 03.lrc"_s), "[00:00.50]third track\n");
    // The track is built from a path and a name, not read from tags, so the cue fields set below
    // are the only timing it has.
    auto track = std::make_shared<Track>(image, u"Album.flac"_s);
    track->cue_path = files.path(u"Album.cue"_s);
    track->track_number = u"3"_s;
    track->cue_start_ms = 183000;
    track->cue_end_ms = 240000;
    track->duration_ms = 57000;

    SyncedLyricsViewer viewer(track, u"dark"_s, u"off"_s);
    ASSERT_EQ(viewer.entries().size(), 1u);
    // The sidecar named after the cue track wins over the sidecar named after the audio image.
    EXPECT_EQ(viewer.entries()[0].text, u"third track"_s);
    // The slider range is the track's own duration, which is also its end minus its start (240000
    // − 183000).
    EXPECT_EQ(viewer.seek_slider()->maximum(), 57000);
    // 600 ms is read as time within the track. If the 183000 ms start were subtracted again, the
    // position would fall before the 500 ms line.
    viewer.set_position(600);
    EXPECT_EQ(viewer.current_line()->text(), u"third track"_s);
}

TEST(SyncedLyricsViewerTest, SwitchingTrackRereadsTheSidecarAndMissingFilesShowThePlaceholder)
{
    FixtureCopies files;
    const TrackPtr first = track_with_sidecar(files, u"media/picture.flac"_s, u"first.flac"_s, SONG);
    const TrackPtr second = track_with_sidecar(files, u"media/plain.flac"_s, u"second.flac"_s, {});
    SyncedLyricsViewer viewer(first, u"dark"_s, u"waveform"_s);
    viewer.show();
    QCoreApplication::processEvents();
    // The first copy has a picture, so the artwork is drawn with a shadow and the label shows no
    // placeholder.
    EXPECT_FALSE(viewer.canvas()->artwork().isNull());
    EXPECT_TRUE(viewer.shadow_enabled());
    EXPECT_TRUE(viewer.artwork_label()->text().isEmpty());
    // Recorded so the side can be compared once the lyrics panel is gone.
    const int side_with_lyrics = viewer.artwork_side();

    // No sidecar and no picture: no lyrics panel, the note placeholder, larger artwork limits.
    viewer.set_track(second);
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewer.entries().empty());
    EXPECT_TRUE(viewer.lyrics_panel()->isHidden());
    EXPECT_EQ(lines(viewer), (QStringList{SPACE, SPACE, SPACE}));
    EXPECT_EQ(viewer.artwork_label()->text(), NOTE);
    EXPECT_FALSE(viewer.shadow_enabled());
    EXPECT_GT(viewer.artwork_side(), side_with_lyrics);
    EXPECT_EQ(viewer.artwork_label()->width(), viewer.artwork_side());

    // The sidecar changed on disk while the viewer was open: read again on the next track change.
    write_bytes(lrc_path_for_audio(first->path), "[00:00.00]changed\n");
    // The position is set before the track switch; the changed file is only read when set_track is
    // called.
    viewer.set_position(100);
    viewer.set_track(first);
    ASSERT_EQ(viewer.entries().size(), 1u);
    // The position is set again because the entries were replaced by the switch.
    viewer.set_position(100);
    EXPECT_EQ(viewer.current_line()->text(), u"changed"_s);

    // Deleted, unreadable or with its audio gone: no lyrics, no crash.
    QFile::remove(lrc_path_for_audio(first->path));
    viewer.set_track(first);
    EXPECT_TRUE(viewer.entries().empty());
    // An undecodable sidecar also gives no entries.
    write_bytes(lrc_path_for_audio(first->path), QByteArray("\x80\xFF\xFE\x81\xFD", 5));
    viewer.set_track(first);
    EXPECT_TRUE(viewer.entries().empty());
    // With the audio file itself gone, the artwork is cleared and the note comes back.
    QFile::remove(first->path);
    QFile::remove(lrc_path_for_audio(first->path));
    viewer.set_track(first);
    EXPECT_TRUE(viewer.canvas()->artwork().isNull());
    EXPECT_EQ(viewer.artwork_label()->text(), NOTE);
}

TEST(SyncedLyricsViewerTest, FullScreenTogglesWithF11AndEscOnlyLeavesIt)
{
    FixtureCopies files;
    SyncedLyricsViewer viewer(track_with_sidecar(files, u"media/plain.flac"_s, u"a.flac"_s, SONG), u"dark"_s,
                              u"waveform"_s);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_EQ(viewer.fullscreen_button()->text(), u"Full Screen  F11"_s);

    // Esc in a windowed viewer does nothing; it does not close it.
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_FALSE(viewer.isFullScreen());

    // The presentation follows the window state from the event loop: wait for both.
    const auto presented = [&](bool full) {
        // The window state and the line heights (58 in full screen, 32 windowed) settle through
        // the event loop, so the waits check both together.
        return viewer.isFullScreen() == full && viewer.current_line()->minimumHeight() == (full ? 58 : 32);
    };
    QTest::keyClick(&viewer, Qt::Key_F11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presented(true); }));
    EXPECT_EQ(viewer.fullscreen_button()->text(), u"Windowed  F11"_s);
    // The current line's font is 22pt in full screen and 16pt windowed.
    EXPECT_TRUE(viewer.current_line()->styleSheet().contains(u"22pt"_s));
    EXPECT_EQ(viewer.current_line()->minimumHeight(), 58);

    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presented(false); }));
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.fullscreen_button()->text(), u"Full Screen  F11"_s);
    EXPECT_TRUE(viewer.current_line()->styleSheet().contains(u"16pt"_s));

    // The button toggles the same way that F11 does.
    viewer.fullscreen_button()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return presented(true); }));
}

TEST(SyncedLyricsViewerTest, ControlsOnlySendRequestsAndDraggingMovesOnlyTheTimes)
{
    FixtureCopies files;
    SyncedLyricsViewer viewer(track_with_sidecar(files, u"media/plain.flac"_s, u"a.flac"_s, SONG), u"white"_s,
                              u"spectrum"_s);
    viewer.resize(880, 720);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    // At 1000 ms the first line is current.
    viewer.set_position(1000, 10000);

    QSignalSpy previous(&viewer, &SyncedLyricsViewer::previousRequested);
    QSignalSpy play(&viewer, &SyncedLyricsViewer::playPauseRequested);
    QSignalSpy stop(&viewer, &SyncedLyricsViewer::stopRequested);
    QSignalSpy next(&viewer, &SyncedLyricsViewer::nextRequested);
    QSignalSpy seek(&viewer, &SyncedLyricsViewer::seekRequested);
    viewer.previous_button()->click();
    viewer.play_button()->click();
    viewer.stop_button()->click();
    viewer.next_button()->click();
    // Each button emits only its own request signal, once.
    EXPECT_EQ(std::tuple(previous.count(), play.count(), stop.count(), next.count()), std::tuple(1, 1, 1, 1));
    EXPECT_EQ(viewer.play_button()->text(), u"▶"_s); // the state comes from the window only
    viewer.set_playing(true);
    EXPECT_EQ(viewer.play_button()->text(), u"❚❚"_s);

    // Drag the handle: the times follow the handle, the lines and the player do not until release.
    SeekSlider *slider = viewer.seek_slider();
    slider->setSliderDown(true);
    // While the handle is held down, the elapsed label follows the handle.
    slider->setSliderPosition(5000);
    EXPECT_EQ(viewer.elapsed_label()->text(), u"0:05"_s);
    // A position report during the drag moves neither the slider nor the lines; at the handle's
    // 5000 ms the last line would be current instead.
    viewer.set_position(1100);
    EXPECT_EQ(slider->value(), 5000);
    EXPECT_EQ(viewer.current_line()->text(), u"一行目"_s);
    EXPECT_TRUE(seek.isEmpty());
    // Releasing the handle emits exactly one seek, with the handle's value.
    slider->setSliderDown(false);
    ASSERT_EQ(seek.count(), 1);
    EXPECT_EQ(seek.takeFirst().at(0).toInt(), 5000);

    // A click on the groove seeks at once.
    const QRect groove = slider->rect();
    // A click at nine tenths of the groove seeks there straight away, past 8000 ms of the 10 s
    // range, rather than stepping towards it.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(groove.width() * 9 / 10, groove.height() / 2));
    ASSERT_EQ(seek.count(), 1);
    EXPECT_GT(seek.takeFirst().at(0).toInt(), 8000);
}

TEST(SyncedLyricsViewerTest, ThemesColourTheStage)
{
    FixtureCopies files;
    SyncedLyricsViewer viewer(track_with_sidecar(files, u"media/plain.flac"_s, u"a.flac"_s, SONG), u"WHITE"_s,
                              u"waveform"_s);
    // The theme name is stored in lower case.
    EXPECT_EQ(viewer.theme(), u"white"_s);
    EXPECT_TRUE(viewer.play_button()->styleSheet().contains(u"#111111"_s));
    EXPECT_TRUE(viewer.lyrics_panel()->styleSheet().contains(u"rgba(242, 246, 250, 204)"_s));
    EXPECT_EQ(viewer.seek_slider()->visualizer_color(), QColor(u"#176895"_s));
    // Switching the theme restyles the buttons and the panel and passes the theme on to the
    // canvas.
    viewer.set_theme(u"dark"_s);
    EXPECT_TRUE(viewer.play_button()->styleSheet().contains(u"#ffffff"_s));
    EXPECT_TRUE(viewer.lyrics_panel()->styleSheet().contains(u"rgba(13, 17, 23, 204)"_s));
    EXPECT_EQ(viewer.canvas()->theme(), u"dark"_s);
}

class SyncedLyricsWindowTest : public WindowFixture
{
protected:
    // The sidecars are written before the audio copies are added, and the tracks are taken back
    // from the window's model.
    QList<TrackPtr> add_two_tracks()
    {
        write_bytes(files.path(u"one.lrc"_s), "[00:00.00]first song\n");
        write_bytes(files.path(u"two.lrc"_s), "[00:00.00]second song\n");
        window->add_paths({files.copy(u"media/plain.flac"_s, u"one.flac"_s),
                           files.copy(u"media/plain.flac"_s, u"two.flac"_s)});
        return {window->model().tracks()[0], window->model().tracks()[1]};
    }
    // Null while no synchronized viewer is open.
    SyncedLyricsViewer *viewer() const { return window->lyrics_windows().synced_viewer(); }
    // The button is found by either of its two texts, because its text depends on whether Edit
    // Mode is on.
    QPushButton *synced_button() const
    {
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->text() == u"Synchronized Lyrics"_s || button->text() == u"Edit Synced Lyrics"_s)
                return button;
        }
        return nullptr;
    }
};

TEST_F(SyncedLyricsWindowTest, TheButtonOpensOneViewerOnTheSelectedRowThatFollowsTheWindow)
{
    ASSERT_NE(synced_button(), nullptr);
    // With no track selected, a click opens nothing and only sets a status message.
    synced_button()->click();
    EXPECT_EQ(viewer(), nullptr);
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Select a track before opening synchronized lyrics."_s);

    const QList<TrackPtr> tracks = add_two_tracks();
    // Selecting row 1 makes the second track the one the viewer opens on.
    window->table().setCurrentIndex(window->model().index(1, 1));
    synced_button()->click();
    ASSERT_NE(viewer(), nullptr);
    EXPECT_TRUE(viewer()->isVisible());
    EXPECT_EQ(viewer()->track(), tracks[1]);
    EXPECT_EQ(viewer()->current_line()->text(), u"second song"_s);
    EXPECT_EQ(viewer()->seek_slider()->value(), 0);

    // A second open reuses the viewer; playback reports and look changes reach it.
    QPointer<SyncedLyricsViewer> first = viewer();
    window->table().setCurrentIndex(window->model().index(0, 1));
    synced_button()->click();
    EXPECT_EQ(viewer(), first.data());
    EXPECT_EQ(viewer()->track(), tracks[0]);
    // The window's track-change report replaces the viewer's track.
    window->lyrics_windows().track_changed(tracks[1]);
    EXPECT_EQ(viewer()->track(), tracks[1]);
    window->lyrics_windows().playing_changed(true);
    EXPECT_EQ(viewer()->play_button()->text(), u"❚❚"_s);
    window->apply_theme(u"white"_s);
    EXPECT_EQ(viewer()->theme(), u"white"_s);
    window->apply_visualizer_mode(u"spectrum"_s);
    EXPECT_EQ(viewer()->seek_slider()->visualizer_mode(), u"spectrum"_s);

    // The viewer's requests come out of the window's lyrics windows.
    QSignalSpy next(&window->lyrics_windows(), &LyricsWindows::nextRequested);
    QSignalSpy seek(&window->lyrics_windows(), &LyricsWindows::seekRequested);
    viewer()->next_button()->click();
    viewer()->seek_slider()->setSliderDown(true);
    // A drag and release through the slider produces the seek request checked below.
    viewer()->seek_slider()->setSliderPosition(0);
    viewer()->seek_slider()->setSliderDown(false);
    EXPECT_EQ(next.count(), 1);
    EXPECT_EQ(seek.count(), 1);

    // Edit Mode closes it, and the window forgets it.
    window->editing().set_enabled(true);
    QCoreApplication::processEvents();
    // The viewer's deletion is deferred, so posted deletions are processed before the pointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(viewer(), nullptr);
    EXPECT_EQ(synced_button()->text(), u"Edit Synced Lyrics"_s);
}

TEST_F(SyncedLyricsWindowTest, ClosingTheViewerForgetsItAndTheNextOpenMakesANewOne)
{
    add_two_tracks();
    synced_button()->click();
    QPointer<SyncedLyricsViewer> first = viewer();
    ASSERT_FALSE(first.isNull());
    first->close();
    // Closing schedules the deletion; processing the posted deletions lets the window forget the
    // viewer before the next open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(viewer(), nullptr);
    synced_button()->click();
    EXPECT_NE(viewer(), nullptr);
}

TEST_F(SyncedLyricsWindowTest, InEditModeTheButtonOpensTheEditorForTheSelectedRow)
{
    const QList<TrackPtr> tracks = add_two_tracks();
    // With Edit Mode on, the button asks the dialogs for the synced lyrics editor instead of
    // opening the viewer.
    window->editing().set_enabled(true);
    window->statusBar()->clearMessage();
    window->table().setCurrentIndex(window->model().index(1, 1));

    // Cancelled: nothing is said.
    synced_button()->click();
    // With no script set, the editor request is recorded and ends cancelled.
    ASSERT_EQ(dialogs->synced_lyrics_requests.size(), 1u);
    EXPECT_EQ(dialogs->synced_lyrics_requests[0], tracks[1]);
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());

    // The script stands in for the user: a fixed 2500 ms position, one typed line, prepare, stamp
    // and save.
    dialogs->synced_lyrics_script = [](SyncedLyricsEditor &editor) {
        editor.set_position_source([] { return qint64(2500); });
        editor.text_edit()->setPlainText(u"timed in the window"_s);
        editor.prepare_lines();
        editor.stamp_current_line();
        editor.save();
    };
    synced_button()->click();
    // Edit Mode opens no viewer, even after the save.
    EXPECT_EQ(viewer(), nullptr);
    const QString sidecar = lrc_path_for_track(*tracks[1]);
    // A successful save reports the sidecar path in the status bar.
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Saved synchronized lyrics: "_s + sidecar);
    EXPECT_EQ(load_lrc(sidecar).entries, (std::vector<LrcEntry>{{2500, u"timed in the window"_s}}));
}
