// Redo in Edit Mode, tags from file names and file names from the user's own pattern, in the real
// window over real files.
#include "core/playlist_model.h"
#include "support/fixtures.h"
#include "ui/mutagen_reader.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/custom_pattern_dialog.h"
#include "ui/tagging/name_pattern_workflow.h"
#include "ui/tagging/tags_from_name_dialog.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class NamePatternsWindowTest : public WindowFixture
{
protected:
    // Changes one cell through the model with EditRole, as the table's editor would. The key must
    // name a column the table shows. Returns whether the model took the value.
    bool edit(int row, const char *key, const QString &value)
    {
        PlaylistModel &model = window->model();
        return model.setData(model.index(row, *model.column_for_key(QString::fromUtf8(key))), value,
                             Qt::EditRole);
    }
    // Returns the model's own track object, so reads after later edits see those edits.
    TrackPtr row(int index) const { return window->model().tracks()[index]; }
    // Matches the visible text exactly, so it finds English labels only while the language is
    // English. Returns the first match, or nullptr if there is none.
    QAction *action_named(const QString &text) const
    {
        for (QAction *action : window->findChildren<QAction *>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    // Collects the relative paths of every file under the fixture's folder, subfolders included.
    // They are sorted so two snapshots compare equal whatever order the iterator used.
    QStringList tree() const
    {
        QStringList found;
        QDirIterator it(files.dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(files.dir.path()).relativeFilePath(it.next());
        found.sort();
        return found;
    }
};

TEST_F(NamePatternsWindowTest, RedoInEditMode)
{
    add({"a.mp3", "b.mp3"});
    QAction *redo = action_named(u"Redo"_s);
    ASSERT_NE(redo, nullptr);
    QList<QKeySequence> keys = redo->shortcuts();
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    // Every platform binding for Redo must be present.
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Redo))
        EXPECT_EQ(keys.count(key), 1); // listed once, or the shortcut would be ambiguous
    // Nothing has been undone yet, so there is nothing to redo.
    EXPECT_FALSE(redo->isEnabled());

    window->editing().set_enabled(true);
    edit(0, "title", u"x"_s);
    edit(0, "title", u"y"_s);
    EXPECT_FALSE(redo->isEnabled());
    window->editing().undo();
    window->editing().undo();
    EXPECT_TRUE(redo->isEnabled());
    // After two undos the title is back at its first value and both edits wait to be redone. One
    // redo reapplies the older edit, so the title becomes "x", not "y".
    redo->trigger();
    EXPECT_EQ(row(0)->title, u"x");
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Redid the edit.");
    edit(1, "title", u"new"_s); // a new edit empties the redo list
    EXPECT_FALSE(redo->isEnabled());
    // Called directly with an empty redo list, the title stays "x" and the status bar says there
    // is nothing to redo.
    window->editing().redo();
    EXPECT_EQ(row(0)->title, u"x");
    EXPECT_EQ(window->statusBar()->currentMessage(), u"There are no edits to redo.");

    // Undoing the edit on row 1 refills the redo list before Edit Mode is left.
    window->editing().undo();
    EXPECT_TRUE(redo->isEnabled());
    window->editing().cancel(); // leaving Edit Mode clears both lists
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(window->model().redo_count(), 0);
}

TEST_F(NamePatternsWindowTest, TagsFromFileNamesAreOneEditSavedLikeTypedOnes)
{
    add({"03 - Intro.mp3", "04 - 夜明けの歌.mp3", "Bonus.mp3"});
    window->editing().set_enabled(true);
    edit(2, "title", u"Kept"_s);
    const QString first_title = row(0)->title;
    const QString second_title = row(1)->title;
    int shown = 0;
    // The hook runs in place of the dialog's own event loop, and its return value stands for the
    // dialog's result. Here it steers the dialog and checks its preview.
    window->name_patterns().run_dialog = [&](QDialog &dialog) {
        auto &tags = dynamic_cast<TagsFromNameDialog &>(dialog);
        ++shown;
        EXPECT_EQ(tags.preview().rowCount(), 3); // no selection: every row
        tags.set_pattern(u"%track% - %title%"_s);
        EXPECT_EQ(tags.preview().matched_count(), 2);
        // Column 2 of the preview holds the title parsed from row 1's name, Japanese text
        // included.
        EXPECT_EQ(tags.preview().data(tags.preview().index(1, 2)).toString(), u"夜明けの歌");
        EXPECT_TRUE(tags.preview().data(tags.preview().index(2, 1)).toString().contains(u"does not match"));
        EXPECT_TRUE(tags.ok_button()->isEnabled());
        // A field the pattern does not know disables OK, and the status line names that field.
        tags.set_pattern(u"%track% - %nosuch%"_s);
        EXPECT_FALSE(tags.ok_button()->isEnabled());
        EXPECT_TRUE(tags.status_label()->text().contains(u"nosuch"));
        // A slash in the pattern is accepted too.
        tags.set_pattern(u"%artist%/%title%"_s);
        EXPECT_TRUE(tags.ok_button()->isEnabled());
        // The pattern is set back last, so this is the one applied when the dialog is accepted.
        tags.set_pattern(u"%track% - %title%"_s);
        return int(QDialog::Accepted);
    };
    window->name_patterns().tags_from_name_action()->trigger();
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(row(0)->title, u"Intro");
    EXPECT_EQ(row(1)->track_number, u"04");
    EXPECT_EQ(row(2)->title, u"Kept"); // the name that did not match is left alone
    // One step is the typed "Kept" edit and one step is all rows filled from their names.
    EXPECT_EQ(window->model().undo_count(), 2);
    EXPECT_EQ(settings.value(u"tags/tags_from_name_pattern"_s).toString(), u"%track% - %title%");
    // Unsaved until Save: the file still holds its old tags.
    EXPECT_FALSE(read_with_mutagen(row(0)->path)[u"tags"_s].toObject().contains(u"TIT2"_s));

    window->editing().undo(); // one step takes back every row
    EXPECT_EQ(row(0)->title, first_title);
    EXPECT_EQ(row(1)->title, second_title);
    // The track number had no value before the pattern filled it.
    EXPECT_EQ(row(1)->track_number, u"");
    window->editing().redo();
    // Redo puts the parsed tags back, and leaving Edit Mode then saves them. The ID3 frames TIT2
    // and TRCK that mutagen reads back show this.
    window->editing().set_enabled(false);
    const QJsonObject tags = read_with_mutagen(files.path(u"04 - 夜明けの歌.mp3"_s))[u"tags"_s].toObject();
    EXPECT_EQ(tags[u"TIT2"_s].toString(), u"夜明けの歌");
    EXPECT_EQ(tags[u"TRCK"_s].toString(), u"04");

    // The last pattern is offered next time; outside Edit Mode the command asks for Edit Mode.
    window->name_patterns().run_dialog = [&](QDialog &dialog) {
        EXPECT_EQ(dynamic_cast<TagsFromNameDialog &>(dialog).pattern(), u"%track% - %title%");
        return int(QDialog::Rejected);
    };
    // Edit Mode is off after the save, so the command only leaves a message.
    window->name_patterns().open_tags_from_name();
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Click Edit Mode at the top to change cells.");
    window->editing().set_enabled(true);
    window->name_patterns().open_tags_from_name();
    // The rejected dialog records nothing, and the undo history is empty at this point.
    EXPECT_EQ(window->model().undo_count(), 0);
}

TEST_F(NamePatternsWindowTest, CustomPatternRenamesNowAndAtSave)
{
    add({"a.mp3", "b.mp3", "c.mp3"});
    // A lyrics sidecar sharing a.mp3's base name. It is expected to follow its track on every
    // rename.
    write_bytes(files.path(u"a.lrc"_s), "[00:01.00]la");
    window->editing().set_enabled(true);
    for (int i = 0; i < 3; ++i)
        edit(i, "artist", u"Band"_s);
    edit(0, "title", u"One"_s);
    // A question mark cannot stay in a file name. The preview notes that it was replaced, while
    // the tag keeps it.
    edit(1, "title", u"Two?"_s);
    edit(2, "title", u"Three"_s);
    // Rows 0 and 1 are selected. Rename Now acts on these rows only, while the preview lists every
    // row.
    window->table().selectionModel()->select(window->model().index(0, 1), QItemSelectionModel::Select);
    window->table().selectionModel()->select(window->model().index(1, 1), QItemSelectionModel::Select);
    const QStringList before = tree();

    window->name_patterns().run_dialog = [&](QDialog &dialog) {
        auto &custom = dynamic_cast<CustomPatternDialog &>(dialog);
        EXPECT_EQ(custom.preview().rowCount(), 3); // every row of the playlist
        custom.set_pattern(u"%artist%"_s);         // every row to one name
        // All three rows would get the same name, Band.mp3, so both buttons stay disabled while
        // names collide.
        EXPECT_EQ(custom.preview().collisions(), 3);
        EXPECT_FALSE(custom.ok_button()->isEnabled());
        EXPECT_FALSE(custom.rename_now_button()->isEnabled());
        custom.set_pattern(u"%artist%/%track:2% %title%"_s);
        EXPECT_TRUE(custom.ok_button()->isEnabled());
        // For row 1, the artist becomes a folder, the track field two digits wide gives 02, and
        // then come the title without its question mark and the original extension.
        EXPECT_EQ(custom.preview().data(custom.preview().index(1, 1)).toString(), u"Band/02 Two.mp3");
        EXPECT_TRUE(custom.preview().data(custom.preview().index(1, 2)).toString().contains(u"replaced"));
        EXPECT_EQ(tree(), before);           // nothing changes before a button says so
        custom.rename_now_button()->click(); // the two selected rows
        // Accepting after Rename Now also makes the custom pattern the one in effect.
        return int(QDialog::Accepted);
    };
    window->name_patterns().custom_pattern_action()->trigger();
    // Rows 0 and 1 moved into the new Band folder, with a.lrc renamed alongside. c.mp3 was not
    // selected and stays put.
    EXPECT_EQ(tree(),
              (QStringList{u"Band/01 One.lrc"_s, u"Band/01 One.mp3"_s, u"Band/02 Two.mp3"_s, u"c.mp3"_s}));
    EXPECT_EQ(row(0)->filename, u"01 One.mp3");
    EXPECT_EQ(row(0)->path, files.path(u"Band/01 One.mp3"_s));
    EXPECT_EQ(window->filename_pattern(), u"custom");
    EXPECT_EQ(settings.value(u"tags/filename_pattern"_s).toString(), u"custom");
    EXPECT_EQ(settings.value(u"tags/auto_rename_files"_s).toString(), u"true"); // older versions: T_Title
    EXPECT_EQ(settings.value(u"tags/filename_custom_pattern"_s).toString(), u"%artist%/%track:2% %title%");

    window->editing().undo(); // the rename is one step: both files and the sidecar go back
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(row(0)->path, files.path(u"a.mp3"_s));
    window->editing().redo();
    EXPECT_EQ(row(1)->path, files.path(u"Band/02 Two.mp3"_s));
    window->editing().undo();
    EXPECT_EQ(tree(), before);

    // A name another file already has stops Rename Now with nothing changed.
    write_bytes(files.path(u"Band/03 Three.mp3"_s), "someone else's");
    // Row 2 would land on the existing file, so the call fails. Row 0 has no conflict but is not
    // renamed either.
    EXPECT_FALSE(window->name_patterns().rename_rows_now({0, 2}, u"%artist%/%track:2% %title%"_s));
    QStringList with_other = before + QStringList{u"Band/03 Three.mp3"_s};
    with_other.sort();
    EXPECT_EQ(tree(), with_other);
    // The blocking file is removed so the save below can use that name.
    QFile::remove(files.path(u"Band/03 Three.mp3"_s));

    // At save the pattern names every saved file, folders made as needed, sidecar along.
    window->table().clearSelection();
    // Saving renames every row by the custom pattern and creates Band as needed. This includes
    // rows 0 and 1, which the undo had put back.
    window->editing().set_enabled(false);
    EXPECT_EQ(tree(), (QStringList{u"Band/01 One.lrc"_s, u"Band/01 One.mp3"_s, u"Band/02 Two.mp3"_s,
                                   u"Band/03 Three.mp3"_s}));
    const QJsonObject tags = read_with_mutagen(files.path(u"Band/02 Two.mp3"_s))[u"tags"_s].toObject();
    // The file name dropped the question mark, but the title tag keeps it.
    EXPECT_EQ(tags[u"TIT2"_s].toString(), u"Two?");
    EXPECT_EQ(row(2)->filename, u"03 Three.mp3");

    // Cancelling the dialog leaves the pattern in effect checked.
    window->name_patterns().run_dialog = [](QDialog &) { return int(QDialog::Rejected); };
    // Picks the "off" renaming choice through its action, found by its data rather than by its
    // text.
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->data().toString() == u"off")
            action->trigger();
    }
    window->name_patterns().custom_pattern_action()->trigger();
    EXPECT_EQ(window->filename_pattern(), u"off");
}

} // namespace
