// The plain lyrics dialog: the read-only viewer of playback mode that follows the playing track,
// the editor of Edit Mode whose result is one undoable cell edit saved with the other tags, and
// the lyrics field of the bulk-edit dialog.
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "support/fixtures.h"
#include "ui/lyrics/lyrics_dialog.h"
#include "ui/lyrics/lyrics_windows.h"
#include "ui/mutagen_reader.h"
#include "ui/scripted_dialogs.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/bulk_edit_dialog.h"
#include "ui/tagging/tag_workflow.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Returns the texts of the box's buttons in the order the box returns them.
QStringList button_texts(const QDialogButtonBox *box)
{
    QStringList texts;
    for (QAbstractButton *button : box->buttons())
        texts << button->text();
    return texts;
}

} // namespace

TEST(LyricsDialogTest, TheTwoFormsAndTheirTexts)
{
    set_language(u"en"_s);
    // The third argument chooses between the read-only viewer (false) and the editor (true).
    LyricsDialog viewer(u"Song"_s, u"a\nb"_s, false);
    EXPECT_EQ(viewer.windowTitle(), u"Lyrics"_s);
    EXPECT_TRUE(viewer.editor()->isReadOnly());
    EXPECT_EQ(viewer.editor()->placeholderText(), u"No lyrics have been entered."_s);
    EXPECT_EQ(button_texts(viewer.buttons()), QStringList{u"Close"_s});

    set_language(u"ja"_s);
    LyricsDialog editor(QString(), QString(), true);
    // A dialog built under Japanese keeps its texts after the language switches back, since they
    // are fixed when it is built.
    set_language(u"en"_s);
    EXPECT_EQ(editor.windowTitle(), u"歌詞を編集"_s);
    // An empty title shows a placeholder.
    EXPECT_EQ(editor.title_label()->text(), u"タイトル未設定"_s);
    EXPECT_FALSE(editor.editor()->isReadOnly());
    EXPECT_EQ(button_texts(editor.buttons()), (QStringList{u"反映する"_s, u"キャンセル"_s}));

    // The text comes back exactly as typed; Apply accepts.
    editor.editor()->setPlainText(u"\n一行目\r\n  二行目  \n"_s);
    // Windows line endings become plain newlines. Leading and trailing blank lines and spaces are
    // kept here; the Edit Mode test below shows the window trimming them.
    EXPECT_EQ(editor.lyrics(), u"\n一行目\n  二行目  \n"_s);
    // The first button is Apply.
    editor.buttons()->buttons()[0]->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

class PlainLyricsWindowTest : public WindowFixture
{
protected:
    // Two tracks in a table that shows the lyrics column (or not).
    void add_tracks(bool lyrics_shown = true)
    {
        // The column list comes from the scripted answers, so configuring columns runs without a
        // visible dialog.
        std::vector<TagColumn> columns = default_tag_columns();
        if (lyrics_shown)
            columns.push_back({u"unsycedlyrics"_s, u"非同期歌詞"_s});
        dialogs->tag_column_answers.enqueue(TagColumnSettingsResult{columns, {}});
        window->tag_workflow().configure_tag_columns();
        paths = {files.copy(u"media/plain.flac"_s, u"first.flac"_s),
                 files.copy(u"media/plain.flac"_s, u"second.flac"_s)};
        window->add_paths(paths);
        ASSERT_EQ(window->model().rowCount(), 2);
        // Row 0 has no title, so its dialogs are named by the file name. Row 1 gets 200 lines so
        // its viewer can scroll.
        window->model().tracks()[0]->title = QString();
        window->model().tracks()[0]->set_tag_value(u"unsycedlyrics"_s, u"最初の歌詞"_s);
        QStringList many;
        for (int k = 0; k < 200; ++k)
            many << u"line %1"_s.arg(k);
        window->model().tracks()[1]->title = u"Second Song"_s;
        window->model().tracks()[1]->set_tag_value(u"unsycedlyrics"_s, many.join(u'\n'));
        // Stays -1 when the column is hidden, and the assertion checks this against the argument.
        lyrics_column = window->model().column_for_key(u"unsycedlyrics"_s).value_or(-1);
        ASSERT_EQ(lyrics_column >= 0, lyrics_shown);
    }
    // A left click released on a row's lyrics cell, as the user does it.
    void click_lyrics(int row)
    {
        SpreadsheetTableView &table = window->table();
        // The window is shown once, on the first click, since the click needs an exposed window.
        if (!window->isVisible()) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        // Scrolls first, so the cell's rectangle lies inside the viewport when it is clicked.
        table.scrollTo(window->model().index(row, lyrics_column));
        const QRect cell = table.visualRect(window->model().index(row, lyrics_column));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Returns the open viewer, or nullptr once the window has dropped it.
    LyricsDialog *viewer() const { return window->lyrics_windows().lyrics_viewer(); }

    QStringList paths;
    int lyrics_column = -1;
};

TEST_F(PlainLyricsWindowTest, InPlaybackModeOneReadOnlyViewerFollowsClicksAndThePlayingTrack)
{
    add_tracks();
    click_lyrics(0);
    ASSERT_NE(viewer(), nullptr);
    // A guarded pointer turns null when the dialog is deleted, which the end of the test checks.
    QPointer<LyricsDialog> first = viewer();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_TRUE(first->editor()->isReadOnly());
    EXPECT_EQ(first->title_label()->text(), u"first"_s); // no title: the file name without extension
    EXPECT_EQ(first->lyrics(), u"最初の歌詞"_s);

    click_lyrics(1);
    // The second click reuses the same dialog rather than opening another.
    EXPECT_EQ(viewer(), first.data());
    EXPECT_EQ(first->title_label()->text(), u"Second Song"_s);
    first->editor()->verticalScrollBar()->setValue(first->editor()->verticalScrollBar()->maximum());
    // The 200 lines are taller than the editor, so the scroll bar has a range.
    ASSERT_GT(first->editor()->verticalScrollBar()->value(), 0);

    // Playback moved to another track: the viewer shows it from the top.
    window->lyrics_windows().update_open_lyrics_viewer(window->model().tracks()[0]);
    EXPECT_EQ(first->lyrics(), u"最初の歌詞"_s);
    // Showing row 1 again resets the scroll position that was set above.
    window->lyrics_windows().update_open_lyrics_viewer(window->model().tracks()[1]);
    EXPECT_EQ(first->editor()->verticalScrollBar()->value(), 0);

    // Edit Mode closes it and the window forgets it.
    window->editing().set_enabled(true);
    // The dialog's deletion is posted, so pending deletions are run before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(viewer(), nullptr);
    // No editor was requested, because the clicks in playback mode opened the viewer and not the
    // scripted editor.
    EXPECT_TRUE(dialogs->lyrics_requests.empty());
}

TEST_F(PlainLyricsWindowTest, InEditModeTheResultIsOneUndoableCellEditSavedWithTheTags)
{
    add_tracks();
    window->editing().set_enabled(true);
    // Cleared so the later check that nothing was said means something.
    window->statusBar()->clearMessage();

    // Cancelled, or applied unchanged: nothing is recorded and nothing is said.
    dialogs->lyrics_answers << std::optional<QString>() << std::optional<QString>(u"最初の歌詞"_s);
    window->lyrics_windows().open_lyrics_dialog(0);
    window->lyrics_windows().open_lyrics_dialog(0);
    EXPECT_EQ(window->model().undo_count(), 0);
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
    ASSERT_EQ(dialogs->lyrics_requests.size(), 2u);
    // Each request records the title shown and the text offered. Row 0 has no title, so its file
    // name is used.
    EXPECT_EQ(dialogs->lyrics_requests[0], std::pair(u"first"_s, u"最初の歌詞"_s));
    // Row 7 does not exist, so no dialog is requested.
    window->lyrics_windows().open_lyrics_dialog(7); // outside the table
    EXPECT_EQ(dialogs->lyrics_requests.size(), 2u);

    // Applied through a click on the cell: trimmed at both ends, one undo step, the row dirty.
    dialogs->lyrics_answers << std::optional<QString>(u"\n\n朝の歌\n二行目\n\n"_s);
    // In Edit Mode the click opens the editor instead of the viewer.
    click_lyrics(0);
    EXPECT_EQ(window->model().tracks()[0]->tag_value(u"unsycedlyrics"_s).toString(), u"朝の歌\n二行目"_s);
    EXPECT_EQ(window->model().undo_count(), 1);
    EXPECT_TRUE(window->model().dirty_rows().contains(0));
    EXPECT_EQ(window->statusBar()->currentMessage(),
              u"Lyrics updated. Save Tags or finish Edit Mode to write the change."_s);
    window->editing().undo();
    EXPECT_EQ(window->model().tracks()[0]->tag_value(u"unsycedlyrics"_s).toString(), u"最初の歌詞"_s);

    // An empty text removes the tag; the cell then offers to open lyrics.
    dialogs->lyrics_answers << std::optional<QString>(u"\n朝の歌\n"_s) << std::optional<QString>(u"  "_s);
    window->lyrics_windows().open_lyrics_dialog(0);
    window->lyrics_windows().open_lyrics_dialog(1);
    EXPECT_FALSE(window->model().tracks()[1]->custom_tags.contains(u"unsycedlyrics"_s));
    // With the tag gone, the cell shows the prompt instead of text.
    EXPECT_EQ(window->model().index(1, lyrics_column).data().toString(), u"Open Lyrics…"_s);

    // Leaving Edit Mode writes both files; an independent reader finds the lyrics.
    window->editing().set_enabled(false);
    ASSERT_FALSE(window->edit_mode());
    // Vorbis comments come back under upper-case names, each as a list of values.
    const QJsonObject first = read_with_mutagen(paths[0])[u"tags"_s].toObject();
    EXPECT_EQ(first[u"UNSYNCEDLYRICS"_s].toArray(), QJsonArray{u"朝の歌"_s});
    const QJsonObject second = read_with_mutagen(paths[1])[u"tags"_s].toObject();
    EXPECT_FALSE(second.contains(u"UNSYNCEDLYRICS"_s));
}

TEST_F(PlainLyricsWindowTest, WithoutALyricsColumnTheEditChangesNothing)
{
    add_tracks(false);
    window->editing().set_enabled(true);
    dialogs->lyrics_answers << std::optional<QString>(u"new"_s);
    // An answer is queued, but the tag keeps its value and no undo step is added.
    window->lyrics_windows().open_lyrics_dialog(0);
    EXPECT_EQ(window->model().tracks()[0]->tag_value(u"unsycedlyrics"_s).toString(), u"最初の歌詞"_s);
    EXPECT_EQ(window->model().undo_count(), 0);
}

TEST(BulkEditLyricsTest, TheLyricsFieldHoldsTheTextOfThePlainEditor)
{
    set_language(u"en"_s);
    ScriptedDialogs dialogs;
    std::vector<TagColumn> columns = default_tag_columns();
    columns.push_back({u"unsycedlyrics"_s, u"非同期歌詞"_s});
    BulkEditRequest request{columns, {u"artist"_s, u"unsycedlyrics"_s}, {}, 2, 5};
    BulkEditDialog dialog(request, dialogs);
    // The lyrics field is keyed by the same tag name as the column.
    const BulkEditDialog::Field *field = dialog.field(u"unsycedlyrics"_s);
    ASSERT_NE(field, nullptr);
    // This field's editor is a button that opens the lyrics dialog.
    auto *button = qobject_cast<QPushButton *>(field->editor);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u"Open Lyrics Editor…"_s);

    button->click(); // cancelled: nothing changes
    EXPECT_FALSE(field->check->isChecked());
    // Two answers are queued: two lines of lyrics, then an empty text.
    dialogs.lyrics_answers << std::optional<QString>(u"歌詞\n二行目"_s) << std::optional<QString>(QString());
    button->click();
    // The bulk dialog titles its request "Selected Tracks" and offers no text the first time.
    EXPECT_EQ(dialogs.lyrics_requests.back(), std::pair(u"Selected Tracks"_s, QString()));
    EXPECT_TRUE(field->check->isChecked());
    EXPECT_EQ(button->text(), u"Lyrics entered — Edit…"_s);
    // Only the checked field appears, so artist is absent from the values.
    EXPECT_EQ(dialog.metadata_values(),
              (std::vector<std::pair<QString, QVariant>>{{u"unsycedlyrics"_s, u"歌詞\n二行目"_s}}));
    button->click();
    // The second opening offers the text entered before.
    EXPECT_EQ(dialogs.lyrics_requests.back().second, u"歌詞\n二行目"_s);
    EXPECT_EQ(button->text(), u"Blank lyrics — Edit…"_s);
    EXPECT_EQ(dialog.metadata_values(),
              (std::vector<std::pair<QString, QVariant>>{{u"unsycedlyrics"_s, QString()}}));
}
