// The synchronised lyrics editor, real and offscreen, over a real audio file and its sidecar in a
// temporary folder. The playing time comes from the editor's position seam here; the audio tests
// stamp with the real player.
#include "core/i18n.h"
#include "core/lrc.h"
#include "support/fixtures.h"
#include "tags/tag_reader.h"
#include "ui/lyrics/synced_lyrics_editor.h"
#include "ui/lyrics/synced_lyrics_viewer.h"
#include "ui/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

using Rows = std::vector<std::pair<QString, QString>>;

// Each test gets English texts, a copy of a FLAC fixture named song.flac in a temporary folder,
// and scripted dialogs that record every notice and hand out queued answers; `position` is the
// playing time the editor reads.
class SyncedLyricsEditorTest : public ::testing::Test
{
protected:
    // The language is set first so that every status line and notice below can be compared with
    // its English text.
    SyncedLyricsEditorTest()
    {
        set_language(u"en"_s);
        track = std::make_shared<Track>(from_path(files.copy(u"media/plain.flac"_s, u"song.flac"_s)));
    }

    // The sidecar is written before the editor is built, because the editor reads it when it is
    // constructed; an empty argument writes nothing. The position source captures `this`, so a
    // test changes `position` between stamps and each stamp picks up the new value.
    std::unique_ptr<SyncedLyricsEditor> open(const QByteArray &lrc = {})
    {
        if (!lrc.isEmpty())
            write_bytes(lrc_path(), lrc);
        auto editor = std::make_unique<SyncedLyricsEditor>(track, dialogs);
        editor->set_position_source([this] { return position; });
        editor->show();
        return editor;
    }
    // The sidecar sits next to the copied audio and shares its base name.
    QString lrc_path() const { return files.path(u"song.lrc"_s); }
    // Replaces the text box and rebuilds the table from it, which is the same thing the editor
    // does before a stamp when its table is empty.
    static void prepare(SyncedLyricsEditor &editor, const QString &text)
    {
        editor.text_edit()->setPlainText(text);
        editor.prepare_lines();
    }
    // Clears the selection and then selects whole rows, so the nudge and clear calls act on
    // exactly these rows.
    static void select_rows(SyncedLyricsEditor &editor, std::initializer_list<int> rows)
    {
        editor.table()->clearSelection();
        for (int row : rows)
            editor.table()->selectionModel()->select(editor.table()->model()->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Declared before `track` so that it exists when the constructor copies the fixture; members
    // are initialised in declaration order.
    FixtureCopies files;
    ScriptedDialogs dialogs;
    TrackPtr track;
    // Milliseconds of absolute player time, returned unchanged by the position source.
    qint64 position = 0;
};

} // namespace

// Loading puts metadata tags aside, turns a line with two times into two rows with the same text,
// and keeps a blank line as a blank row. Preparing then pairs the old times with the new lines by
// row index.
TEST_F(SyncedLyricsEditorTest, LoadingAndPreparingKeepTimesByRowNumber)
{
    auto editor = open("[ar:Artist]\n[00:01.00]a\n\n[00:02.00][00:04.00]b\nplain\n");
    EXPECT_EQ(editor->lrc_path, lrc_path());
    // "b" appears twice because each of its two times became its own row; the [ar:] tag is not put
    // in the text.
    EXPECT_EQ(editor->text_edit()->toPlainText(), u"a\n\nb\nb\nplain"_s);
    EXPECT_EQ(editor->rows(), (Rows{{u"00:01.00"_s, u"a"_s},
                                    {u""_s, u""_s},
                                    {u"00:02.00"_s, u"b"_s},
                                    {u"00:04.00"_s, u"b"_s},
                                    {u""_s, u"plain"_s}}));
    EXPECT_EQ(editor->table()->currentRow(), 0);

    // A line inserted at the top shifts every time one line down relative to its text; blank
    // lines never become rows.
    prepare(*editor, u"new\n  a \n\n\n b\nc"_s);
    // Old times by row were 01.00, none, 02.00, 04.00 and none. The four trimmed, non-blank new
    // lines take them in order: "new" gets 01.00, "a" gets the blank row's empty time, "b" gets
    // 02.00 and "c" gets 04.00.
    EXPECT_EQ(
        editor->rows(),
        (Rows{{u"00:01.00"_s, u"new"_s}, {u""_s, u"a"_s}, {u"00:02.00"_s, u"b"_s}, {u"00:04.00"_s, u"c"_s}}));
    EXPECT_EQ(editor->status_label()->text(),
              u"Prepared 4 lines. Start playback and stamp the first line."_s);
    // The metadata read at load time survives preparing.
    EXPECT_EQ(editor->metadata(), (std::vector<std::pair<QString, QString>>{{u"ar"_s, u"Artist"_s}}));
}

TEST_F(SyncedLyricsEditorTest, EnterStampsThePlayingTimeAndMovesOnAndUndoTakesEachStampBack)
{
    auto editor = open();
    // Stamping an empty table prepares the pasted lines first; with nothing pasted it asks for lyrics.
    editor->stamp_current_line();
    EXPECT_EQ(editor->status_label()->text(), u"Enter lyrics first."_s);
    editor->text_edit()->setPlainText(u"one\ntwo\nthree"_s);

    // Enter in the text box is a line break, not a stamp.
    editor->text_edit()->setFocus();
    editor->text_edit()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor->text_edit(), Qt::Key_Return);
    // The Return key only edited the text, so no rows were prepared.
    EXPECT_EQ(editor->table()->rowCount(), 0);
    EXPECT_EQ(editor->text_edit()->toPlainText(), u"one\ntwo\nthree\n"_s);

    // With the focus on the table, Return stamps instead of breaking the line.
    editor->table()->setFocus();
    position = 1239; // cut to centiseconds
    // The table was empty, so this press prepares the three lines, stamps row 0 and moves on to
    // row 1.
    QTest::keyClick(editor->table(), Qt::Key_Return);
    ASSERT_EQ(editor->table()->rowCount(), 3);
    EXPECT_EQ(editor->table()->currentRow(), 1);
    EXPECT_EQ(editor->status_label()->text(), u"Stamped line 1. Press Enter at the next phrase."_s);
    position = 2000;
    // Keypad Enter stamps just as Return does, so row 1 gets 2000 ms.
    QTest::keyClick(editor->table(), Qt::Key_Enter, Qt::KeypadModifier);
    position = 3456;
    // 3456 ms on row 2 is shown as 00:03.45, truncated in the same way as the first stamp.
    editor->stamp_current_line();
    EXPECT_EQ(editor->table()->currentRow(), 2); // the last row stays selected
    position = 4000;
    // Stamping the last row again overwrites its time. This is the fourth change in the undo
    // history.
    editor->stamp_current_line();
    EXPECT_EQ(editor->rows(),
              (Rows{{u"00:01.23"_s, u"one"_s}, {u"00:02.00"_s, u"two"_s}, {u"00:04.00"_s, u"three"_s}}));

    // Each undo reverts one change; Ctrl+Z from the table does the same.
    editor->undo_last_stamp();
    // The first undo puts back the 3456 ms stamp that the 4000 ms stamp replaced.
    EXPECT_EQ(editor->rows()[2].first, u"00:03.45"_s);
    QTest::keyClick(editor->table(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->rows()[2].first, u""_s);
    editor->undo_last_stamp();
    editor->undo_last_stamp();
    EXPECT_EQ(editor->rows(), (Rows{{u""_s, u"one"_s}, {u""_s, u"two"_s}, {u""_s, u"three"_s}}));
    // Once every stamp has been undone, the current row is 0, the row the first stamp was made on.
    EXPECT_EQ(editor->table()->currentRow(), 0);
    editor->undo_last_stamp();
    EXPECT_EQ(editor->status_label()->text(), u"There is no timestamp change to undo."_s);

    // With no current row the first untimed row is stamped.
    editor->table()->setCurrentCell(0, 0);
    // Stamps row 0 with the position that is still set, 4000 ms.
    editor->stamp_current_line();
    editor->table()->setCurrentIndex(QModelIndex());
    editor->table()->clearSelection();
    position = 7000;
    // With neither a current row nor a selection, row 1 is the first untimed row and gets 7000 ms.
    editor->stamp_current_line();
    EXPECT_EQ(editor->rows()[1].first, u"00:07.00"_s);

    // Only the 100 newest stamps are kept.
    for (int k = 0; k < 120; ++k)
        editor->stamp_current_line();
    // 120 more stamps push the history past its limit, and the oldest entries are dropped.
    EXPECT_EQ(editor->stamp_history().size(), std::size_t(SyncedLyricsEditor::STAMP_HISTORY_LIMIT));
}

TEST_F(SyncedLyricsEditorTest, ACueTrackStampsTrackTime)
{
    // The cue file is never written. Only its path, the track number and the start time decide the
    // sidecar's name and the time offset.
    track->cue_path = files.path(u"Album.cue"_s);
    track->track_number = u"2"_s;
    track->cue_start_ms = 10000;
    auto editor = open();
    // The sidecar is named after the cue file, with the track number padded to two digits.
    EXPECT_EQ(editor->lrc_path, files.path(u"Album - Track 02.lrc"_s));
    prepare(*editor, u"x"_s);
    position = 11500;
    editor->stamp_current_line();
    // The cue start is subtracted from the player position: 11500 − 10000 = 1500 ms.
    EXPECT_EQ(editor->rows()[0].first, u"00:01.50"_s);
    position = 9000; // before the track's start
    editor->table()->setCurrentCell(0, 0);
    editor->stamp_current_line();
    // 9000 − 10000 would be negative, so the stamp is clamped to zero.
    EXPECT_EQ(editor->rows()[0].first, u"00:00.00"_s);
}

TEST_F(SyncedLyricsEditorTest, ClearingNudgingAndHandTypedTimes)
{
    auto editor = open("[00:00.05]a\n[00:10.00]b\nc\n[01:00.00]d\n");
    // Nudges move every selected row with a valid time and stop at zero.
    select_rows(*editor, {0, 1, 2});
    // Row 0 goes from 50 ms to −50 ms and is clamped to 0. Row 1 goes from 10000 to 9900 ms. Row 2
    // has no time and stays empty.
    editor->shift_selected_times(-100);
    EXPECT_EQ(editor->rows()[0].first, u"00:00.00"_s);
    EXPECT_EQ(editor->rows()[1].first, u"00:09.90"_s);
    EXPECT_EQ(editor->rows()[2].first, u""_s);
    editor->shift_selected_times(100);
    EXPECT_EQ(editor->rows()[1].first, u"00:10.00"_s);
    // The history records one entry for each row a nudge changed: two rows in each of the two
    // nudges.
    EXPECT_EQ(editor->stamp_history().size(), 4u);

    // Clearing the current row when nothing is selected.
    editor->table()->clearSelection();
    // NoUpdate makes row 3 current without selecting it, so the clear falls back to the current
    // row.
    editor->table()->setCurrentCell(3, 1, QItemSelectionModel::NoUpdate);
    editor->clear_selected_times();
    EXPECT_EQ(editor->rows()[3].first, u""_s);
    editor->undo_last_stamp();
    EXPECT_EQ(editor->rows()[3].first, u"01:00.00"_s);
    // These two undos take back the +100 ms nudge on rows 1 and 0, leaving the values from the
    // −100 ms nudge.
    editor->undo_last_stamp();
    editor->undo_last_stamp();
    EXPECT_EQ(editor->rows()[1].first, u"00:09.90"_s);
    EXPECT_EQ(editor->rows()[0].first, u"00:00.00"_s);

    // A time typed by hand: seconds need two digits; the brackets are optional.
    const QByteArray before = read_bytes(lrc_path());
    // A single digit of seconds is not accepted.
    editor->table()->item(1, 0)->setText(u"1:2.5"_s);
    editor->save();
    EXPECT_EQ(dialogs.notices.value(0), u"Invalid Timestamp: Line 2 has an invalid time. Use mm:ss.xx."_s);
    EXPECT_EQ(read_bytes(lrc_path()), before);
    // A failed save neither accepts nor closes the dialog.
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_TRUE(editor->isVisible());

    // 1 min 2.5 s is 62500 ms; the surrounding brackets are dropped.
    editor->table()->item(1, 0)->setText(u"[01:02.5]"_s);
    // After trimming, a colon before the fraction is read like a dot, so this is also 62500 ms.
    editor->table()->item(2, 0)->setText(u" 01:02:50 "_s);
    editor->save();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // Entries are saved in row order, not sorted by time: "d" at 60000 ms follows two entries at
    // 62500 ms.
    EXPECT_EQ(load_lrc(lrc_path()).entries,
              (std::vector<LrcEntry>{{0, u"a"_s}, {62500, u"b"_s}, {62500, u"c"_s}, {60000, u"d"_s}}));
}

TEST_F(SyncedLyricsEditorTest, SavingWritesTheWritersBytesAndTheViewerShowsTheNewTiming)
{
    auto editor = open("[ti:Title]\nintro\n[00:09.00]old\n");
    // The file loads as an untimed "intro" row and a 9000 ms "old" row. The two non-blank new
    // lines take those times by row index: none, then 9000 ms.
    prepare(*editor, u"朝の光\n\n夜の歌"_s);
    position = 1500;
    editor->stamp_current_line();
    editor->save();
    ASSERT_EQ(editor->result(), QDialog::Accepted);
    // After saving, the editor's player has no source.
    EXPECT_EQ(editor->player()->source(), QUrl());

    LrcDocument expected;
    expected.metadata = {{u"ti"_s, u"Title"_s}};
    expected.entries = {{1500, u"朝の光"_s}, {9000, u"夜の歌"_s}};
    // The editor's output is compared byte for byte with what save_lrc writes for the same
    // metadata and entries.
    const QString reference = save_lrc(files.path(u"reference.lrc"_s), expected);
    EXPECT_EQ(read_bytes(lrc_path()), read_bytes(reference));

    // A new viewer reads the saved sidecar, so at 1600 ms the stamped first line is current.
    SyncedLyricsViewer viewer(track, u"dark"_s, u"off"_s);
    viewer.set_position(1600);
    EXPECT_EQ(viewer.current_line()->text(), u"朝の光"_s);
    EXPECT_EQ(viewer.next_line()->text(), u"夜の歌"_s);

    // Nothing loaded and nothing typed: only a line break.
    QFile::remove(lrc_path());
    auto empty = open();
    empty->save();
    // This is the writer's output for a document with no metadata and no entries.
    EXPECT_EQ(read_bytes(lrc_path()), "\xEF\xBB\xBF\r\n");
}

TEST_F(SyncedLyricsEditorTest, CancellingAsksOnlyWhenSomethingChanged)
{
    auto unchanged = open("[00:01.00]a\n");
    // No change was made, so Escape closes the dialog without asking anything.
    QTest::keyClick(unchanged.get(), Qt::Key_Escape);
    EXPECT_EQ(unchanged->result(), QDialog::Rejected);
    EXPECT_FALSE(unchanged->isVisible());
    EXPECT_TRUE(dialogs.notices.isEmpty());

    auto changed = open();
    changed->stamp_current_line(); // nothing to stamp: no change
    changed->text_edit()->setPlainText(u"typed"_s);
    // The first answer, false, turns down the discard and keeps the dialog open. The second answer
    // is left for the close below.
    dialogs.answers << false << true;
    changed->reject();
    EXPECT_TRUE(changed->isVisible());
    ASSERT_EQ(dialogs.notices.size(), 1);
    EXPECT_EQ(dialogs.notices[0],
              u"Edit Synchronized Lyrics: Discard the changes to these synchronized lyrics?"_s);
    changed->close();
    EXPECT_FALSE(changed->isVisible());
    EXPECT_EQ(changed->result(), QDialog::Rejected);
    // The sidecar still holds the bytes written for the first editor; the discarded edits never
    // reached the disk.
    EXPECT_EQ(read_bytes(lrc_path()), "[00:01.00]a\n");
}

TEST_F(SyncedLyricsEditorTest, AnUndecodableFileIsReportedAndLeftAlone)
{
    const QByteArray binary("\x80\xFF\xFE\x81\xFD", 5);
    // The file's bytes cannot be decoded, so there is one notice headed by the read-error title,
    // and the editor opens empty.
    auto editor = open(binary);
    ASSERT_EQ(dialogs.notices.size(), 1);
    EXPECT_TRUE(dialogs.notices[0].startsWith(u"LRC Read Error: "_s));
    EXPECT_EQ(editor->table()->rowCount(), 0);
    EXPECT_TRUE(editor->text_edit()->toPlainText().isEmpty());
    editor->reject();
    // Rejecting the empty editor leaves the unreadable file untouched.
    EXPECT_EQ(read_bytes(lrc_path()), binary);
}
