// The lyrics windows over real playback through the private PulseAudio daemon: the viewer follows
// the playing track (CUE segments in their own time) and its buttons drive the window's
// transport; the editor stamps the time its own player has reached.
#include "core/lrc.h"
#include "playback_fixture.h"
#include "ui/lyrics/lyrics_windows.h"
#include "ui/lyrics/synced_lyrics_editor.h"
#include "ui/lyrics/synced_lyrics_viewer.h"
#include "ui/playback/seek_slider.h"
#include "ui/scripted_dialogs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class LyricsPlaybackTest : public PlaybackFixture
{
protected:
    SyncedLyricsViewer *viewer() { return window->lyrics_windows().synced_viewer(); }
    bool wait_for_line(const QString &text, int timeout_ms = 8000)
    {
        return wait_for([&] { return viewer() && viewer()->current_line()->text() == text; }, timeout_ms);
    }
};

} // namespace

TEST_F(LyricsPlaybackTest, TheViewerFollowsPlaybackAndItsButtonsDriveTheTransport)
{
    add({u"long_440.flac"_s, u"tone_660.flac"_s});
    const std::vector<TrackPtr> tracks = window->model().tracks();
    write_bytes(lrc_path_for_track(*tracks[0]),
                "[00:00.40]first line\n[00:01.20]second line\n[00:05.00]late line\n");

    // Opened before anything played: the selected row at position 0.
    window->table().setCurrentIndex(window->model().index(0, 1));
    window->lyrics_windows().open_synced_lyrics();
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->track(), tracks[0]);
    EXPECT_EQ(viewer()->current_line()->text(), u"♪"_s);

    playback().play_row(0);
    ASSERT_TRUE(wait_for_line(u"second line"_s)) << player_state();
    EXPECT_EQ(viewer()->previous_line()->text(), u"first line"_s);
    EXPECT_EQ(viewer()->play_button()->text(), u"❚❚"_s);

    // Play/pause from the viewer pauses the window's player and the viewer shows it.
    viewer()->play_button()->click();
    ASSERT_TRUE(wait_for([&] { return player()->playback_state() == QMediaPlayer::PausedState; }))
        << player_state();
    EXPECT_EQ(viewer()->play_button()->text(), u"▶"_s);
    viewer()->play_button()->click();
    ASSERT_TRUE(wait_playing_past(0)) << player_state();

    // A click on the viewer's groove seeks the player; its next reports move the lines.
    SeekSlider *slider = viewer()->seek_slider();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 5 / 6, slider->height() / 2));
    ASSERT_TRUE(wait_for_line(u"late line"_s)) << player_state();
    EXPECT_GT(player()->position(), 5000);

    // Next moves playback and the viewer to the next track; it has no sidecar.
    viewer()->next_button()->click();
    ASSERT_TRUE(wait_for([&] { return playback().current_row() == 1 && viewer()->track() == tracks[1]; }));
    EXPECT_TRUE(viewer()->entries().empty());
    EXPECT_TRUE(viewer()->lyrics_panel()->isHidden());

    // Stop from the viewer stops the player; the viewer stays open on that track.
    viewer()->stop_button()->click();
    ASSERT_TRUE(wait_for([&] { return player()->playback_state() == QMediaPlayer::StoppedState; }));
    EXPECT_EQ(viewer()->play_button()->text(), u"▶"_s);
    window->table().setCurrentIndex(window->model().index(0, 1));
    window->lyrics_windows().open_synced_lyrics();
    EXPECT_EQ(viewer()->track(), tracks[1]); // the last played track, not the selected row
}

TEST_F(LyricsPlaybackTest, ACueTracksLinesCountFromItsOwnStart)
{
    files.copy(u"playback/disc.flac"_s);
    window->add_paths({files.copy(u"playback/disc.cue"_s)});
    ASSERT_EQ(window->model().rowCount(), 3);
    const TrackPtr middle = window->model().tracks()[1];
    // The segment starts 1.6 s into the image; its lines are in its own time.
    write_bytes(lrc_path_for_track(*middle), "[00:00.30]middle A\n[00:00.90]middle B\n");
    playback().play_row(1);
    window->lyrics_windows().open_synced_lyrics();
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->track(), middle);
    ASSERT_TRUE(wait_for_line(u"middle B"_s)) << player_state();
    EXPECT_GE(player()->position(), 1600 + 900);
    EXPECT_LT(viewer()->seek_slider()->value(), 1600);
}

TEST_F(LyricsPlaybackTest, TheEditorStampsWhereItsOwnPlayerIs)
{
    add({u"long_440.flac"_s});
    const TrackPtr track = window->model().tracks()[0];
    SyncedLyricsEditor editor(track, *dialogs);
    editor.show();
    editor.text_edit()->setPlainText(u"one\ntwo"_s);
    editor.prepare_lines();
    editor.table()->setFocus();

    QTest::keyClick(editor.table(), Qt::Key_Space); // plays
    ASSERT_TRUE(wait_for([&] { return editor.player()->position() >= 700; })) << editor.player()->position();
    EXPECT_EQ(editor.play_button()->text(), u"❚❚"_s);
    const qint64 before = editor.player()->position();
    QTest::keyClick(editor.table(), Qt::Key_Return);
    const qint64 after = editor.player()->position();
    const std::optional<qint64> stamped = parse_timestamp(editor.rows()[0].first);
    ASSERT_TRUE(stamped);
    EXPECT_GE(*stamped, before / 10 * 10);
    EXPECT_LE(*stamped, after);
    EXPECT_EQ(editor.table()->currentRow(), 1);

    QTest::keyClick(editor.table(), Qt::Key_Space); // pauses
    ASSERT_TRUE(wait_for([&] { return editor.player()->playback_state() == QMediaPlayer::PausedState; }));
    editor.save();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.player()->source(), QUrl()); // the file is let go
    EXPECT_EQ(load_lrc(editor.lrc_path).entries[0].timestamp_ms, stamped);
}
