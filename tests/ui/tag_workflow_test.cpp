// The window's tag-workflow commands, with their dialogs answered by script, on real files.
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "support/fixtures.h"
#include "tags/tag_reader.h"
#include "ui/drop_events.h"
#include "ui/mutagen_reader.h"
#include "ui/table/column_reorder_header.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/artwork_drop_label.h"
#include "ui/tagging/tag_workflow.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QStatusBar>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

using Values = std::vector<std::pair<QString, QVariant>>;

// Drives the main window's tag-workflow commands through a WindowFixture, queuing scripted answers
// on the fixture's dialogs object before each command and then checking model values, status-bar
// messages, stored settings and, in the last test, the files as read back by a separate
// mutagen-based reader. The helpers copy sample media into the fixture's temporary files and add
// them, select rows, and read and write cells through the playlist model by tag key. A command run
// with no queued answer is treated as cancelled, so each test queues answers in the order its
// commands run. Persistence is checked by building a second MainWindow on the same settings
// object.
class TagWorkflowTest : public WindowFixture
{
protected:
    QStringList add(int count, const char *fixture = "media/plain.mp3")
    {
        QStringList paths;
        // Pads the number to two digits in base 10, so count 3 gives 01.mp3, 02.mp3 and 03.mp3;
        // the returned paths are in the order they were added.
        for (int k = 1; k <= count; ++k)
            paths << files.copy(QString::fromUtf8(fixture), u"%1.mp3"_s.arg(k, 2, 10, QChar(u'0')));
        // All copies are added in one call, so row k of the model holds paths[k].
        window->add_paths(paths);
        return paths;
    }
    // Only the column-1 cell of each row is selected; the first test's selected_count of 3 shows
    // that a single cell is enough for the commands to count the row.
    void select_rows(std::initializer_list<int> rows)
    {
        window->table().clearSelection();
        for (const int row : rows)
            window->table().selectionModel()->select(window->model().index(row, 1),
                                                     QItemSelectionModel::Select);
    }
    // Reads the track's in-memory tag, not the file on disk; a missing tag gives an empty string
    // through QVariant::toString.
    QString value(int row, const char *key) const
    {
        return window->model().tracks()[row]->tag_value(QString::fromUtf8(key)).toString();
    }
    // Writes through setData at the column for the key, so the edit counts as a cell edit for undo
    // and dirty rows; the key must be a displayed column, because column_for_key's result is
    // dereferenced without a check.
    void set(int row, const char *key, const QVariant &value)
    {
        PlaylistModel &model = window->model();
        model.setData(model.index(row, *model.column_for_key(QString::fromUtf8(key))), value);
    }
    QString status() const { return window->statusBar()->currentMessage(); }
    // Keys in the model's current column order, used to check how the table is rebuilt after tag
    // settings change.
    QStringList column_keys() const
    {
        QStringList keys;
        for (const TableColumn &column : window->model().columns())
            keys << column.key;
        return keys;
    }
};

// Bulk edit ------------------------------------------------------------------------------------------

TEST_F(TagWorkflowTest, BulkEditAppliesTheCheckedFieldsToTheSelectedRowsAsOneStep)
{
    add(4);
    window->editing().set_enabled(true);
    // Gives each row a different artist so the undo below can be checked row by row.
    for (int row = 0; row < 4; ++row)
        set(row, "artist", u"Artist %1"_s.arg(row));
    select_rows({0, 2, 3});
    const int undo_before = window->model().undo_count();
    // An empty artist clears the field, the album is trimmed to Night Drive, and composer is not
    // among the offered bulk keys, so it is ignored.
    dialogs->bulk_edits.enqueue(BulkEditResult{
        {{u"artist"_s, QString()}, {u"album"_s, u"  Night Drive "_s}, {u"composer"_s, u"not offered"_s}},
        false,
        {}});
    window->tag_workflow().open_bulk_edit_dialog();

    ASSERT_EQ(dialogs->bulk_edit_requests.size(), 1u);
    const BulkEditRequest &request = dialogs->bulk_edit_requests[0];
    EXPECT_EQ(request.selected_count, 3);
    EXPECT_EQ(request.total_count, 4);
    // With no stored configuration the dialog is offered artist, album and genre, in that order.
    EXPECT_EQ(request.bulk_keys, (QStringList{u"artist"_s, u"album"_s, u"genre"_s}));
    EXPECT_EQ(request.genre_suggestions, DEFAULT_GENRE_SUGGESTIONS);
    for (const int row : {0, 2, 3}) {
        EXPECT_EQ(value(row, "artist"), QString());
        EXPECT_EQ(value(row, "album"), u"Night Drive");
        EXPECT_EQ(value(row, "composer"), QString());
    }
    // Row 1 was not selected and keeps its own artist.
    EXPECT_EQ(value(1, "artist"), u"Artist 1");
    EXPECT_EQ(status(), u"Updated metadata on 3 tracks. Save tags to write the changes to the files.");
    // All three rows change in a single undo step.
    EXPECT_EQ(window->model().undo_count(), undo_before + 1);

    window->editing().undo();
    for (const int row : {0, 2, 3}) {
        EXPECT_EQ(value(row, "artist"), u"Artist %1"_s.arg(row));
        EXPECT_EQ(value(row, "album"), QString());
    }

    // The second undo goes back into the earlier cell edits, but row 0 still reads Artist 0, so
    // applying that same value changes nothing and gives the no-change message.
    window->editing().undo();
    dialogs->bulk_edits.enqueue(BulkEditResult{{{u"artist"_s, u"Artist 0"_s}}, false, {}});
    select_rows({0});
    window->tag_workflow().open_bulk_edit_dialog();
    EXPECT_EQ(status(), u"The selected tracks already contain those values.");
}

TEST_F(TagWorkflowTest, BulkEditNeedsEditModeAndTracks)
{
    window->editing().set_enabled(true);
    window->tag_workflow().open_bulk_edit_dialog();
    EXPECT_EQ(status(), u"There are no tracks to edit.");
    window->editing().set_enabled(false);
    // With a track present but edit mode off, the status points to Edit Mode instead, and the
    // dialog is never opened in either case.
    add(1);
    window->tag_workflow().open_bulk_edit_dialog();
    EXPECT_EQ(status(), u"Click Edit Mode at the top to change cells.");
    EXPECT_TRUE(dialogs->bulk_edit_requests.empty());
}

TEST_F(TagWorkflowTest, SelectAllInBulkEditTargetsEveryTrack)
{
    add(3);
    window->editing().set_enabled(true);
    // Clearing both the selection and the current index leaves nothing selected, so the dialog is
    // told 0.
    window->table().clearSelection();
    window->table().setCurrentIndex(QModelIndex());
    // Makes the scripted dialog use its select-all button, which is told the table holds 3 tracks;
    // the queued genre then reaches every row.
    dialogs->press_select_all = true;
    dialogs->bulk_edits.enqueue(BulkEditResult{{{u"genre"_s, u"Techno"_s}}, false, {}});
    window->tag_workflow().open_bulk_edit_dialog();
    EXPECT_EQ(dialogs->bulk_edit_requests[0].selected_count, 0);
    EXPECT_EQ(dialogs->select_all_counts, std::vector<int>{3});
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(value(row, "genre"), u"Techno");
}

TEST_F(TagWorkflowTest, BulkEditArtworkIsWrittenAtOnceAndTheTextWaitsForSaving)
{
    const QStringList paths = add(3);
    const QString image = files.copy(u"media/cover.png"_s);
    window->editing().set_enabled(true);
    select_rows({0, 1});
    dialogs->bulk_edits.enqueue(BulkEditResult{{}, true, image});
    window->tag_workflow().open_bulk_edit_dialog();
    // Artwork alone is written to the files at once, so no row is left dirty.
    EXPECT_EQ(status(), u"Embedded artwork in 2 tracks and saved automatically.");
    EXPECT_TRUE(window->model().dirty_rows().isEmpty());
    EXPECT_EQ(read_with_mutagen(paths[1])[u"pictures"_s].toArray().size(), 1);
    // The third track was not selected and gets no picture.
    EXPECT_TRUE(read_with_mutagen(paths[2])[u"pictures"_s].toArray().isEmpty());

    // Text together with artwork: the picture is saved at once, but the album stays pending on
    // rows 0 and 1, and the file still has no album.
    dialogs->bulk_edits.enqueue(BulkEditResult{{{u"album"_s, u"A"_s}}, true, image});
    window->tag_workflow().open_bulk_edit_dialog();
    EXPECT_EQ(status(),
              u"Bulk edit applied to 2 tracks. Artwork was saved for 2 tracks; save tags to write the text "
              "changes.");
    EXPECT_EQ(window->model().dirty_rows(), (QSet<int>{0, 1}));
    EXPECT_TRUE(from_path(paths[0]).album.isEmpty());
}

// Auto-numbering and title suffixes ----------------------------------------------------------------

TEST_F(TagWorkflowTest, AutoNumberingNumbersTheWholeTableInOrder)
{
    window->tag_workflow().auto_number_tracks();
    // With no tracks the command stops before any dialog.
    EXPECT_EQ(status(), u"There are no tracks to number.");
    add(9);
    window->editing().set_enabled(true);
    // Numbering covers the whole table even though one row is selected.
    select_rows({2});
    window->tag_workflow().auto_number_tracks(); // cancelled
    EXPECT_EQ(value(0, "track"), QString());

    // Disc 3, starting at track 98: nine rows give 98 to 106, so the track total is 106, and every
    // track is padded to three digits to match, for example row 0 gets 098.
    dialogs->auto_numbers.enqueue(AutoNumberResult{3, 98});
    window->tag_workflow().auto_number_tracks();
    for (int row = 0; row < 9; ++row) {
        EXPECT_EQ(value(row, "discnumber"), u"03");
        EXPECT_EQ(value(row, "disctotal"), u"03");
        EXPECT_EQ(value(row, "track"), QString::number(98 + row).rightJustified(3, u'0'));
        EXPECT_EQ(value(row, "tracktotal"), u"106");
    }
    EXPECT_EQ(status(), u"Set Disc 03 and Track 98–106. Save tags to write the changes to the files.");
    // Afterwards every cell of every row is selected.
    EXPECT_EQ(window->table().selectionModel()->selectedIndexes().size(), 9 * window->model().columnCount());

    // One undo removes the whole numbering, including the last row's track.
    window->editing().undo();
    EXPECT_EQ(value(8, "track"), QString());
    set_language(u"ja"_s);
    // Numbering nine tracks from 1 pads to two digits, giving 01～09 in the Japanese message.
    dialogs->auto_numbers.enqueue(AutoNumberResult{1, 1});
    window->tag_workflow().auto_number_tracks();
    EXPECT_EQ(status(), u"Disc 01、Track 01～09 を設定しました。タグを保存するとファイルへ反映されます。");
}

TEST_F(TagWorkflowTest, TitleSuffixReplacesAConfiguredSuffixAndRemembersTheSpaceChoice)
{
    add(3);
    window->editing().set_enabled(true);
    // With nothing selected the command shows a notice and opens no dialog.
    window->tag_workflow().append_title_suffix();
    EXPECT_EQ(dialogs->notices,
              QStringList{u"Title Suffix: Select the tracks whose titles you want to change "
                          "first.\nUse Ctrl+A to select every track."_s});
    set(0, "title", u"Song (Off Vocal) "_s);
    set(1, "title", u"Other"_s);
    set(2, "title", u"Untouched"_s);
    select_rows({0, 1});
    // Asks for the suffix with a space inserted before it.
    dialogs->title_suffixes.enqueue(TitleSuffixResult{u"(instrumental)"_s, true});
    window->tag_workflow().append_title_suffix();
    ASSERT_EQ(dialogs->title_suffix_requests.size(), 1u);
    // The dialog is told 2 selected tracks, the default suffix list, and the remembered space
    // choice, which is still false here.
    EXPECT_EQ(dialogs->title_suffix_requests[0], std::make_tuple(2, DEFAULT_TITLE_SUFFIXES, false));
    // The trailing (Off Vocal) and its space are replaced rather than kept, and the new suffix is
    // added after a single space.
    EXPECT_EQ(value(0, "title"), u"Song (instrumental)");
    EXPECT_EQ(value(1, "title"), u"Other (instrumental)");
    EXPECT_EQ(value(2, "title"), u"Untouched");
    EXPECT_EQ(
        status(),
        u"Added (instrumental) to the titles of 2 tracks. Use Save Tags to write the changes to the files.");
    // The space choice is stored as the text true.
    EXPECT_EQ(settings.value(u"tags/title_suffix_insert_space"_s).toString(), u"true");

    // Applying the same suffix again to titles that already end with it changes nothing.
    dialogs->title_suffixes.enqueue(TitleSuffixResult{u"(instrumental)"_s, true});
    window->tag_workflow().append_title_suffix();
    EXPECT_EQ(status(), u"The selected tracks already use (instrumental).");

    MainWindow restarted(&settings);
    // A new window reads the remembered space choice back from settings.
    EXPECT_TRUE(restarted.tag_workflow().title_suffix_insert_space());
}

// The two lists ----------------------------------------------------------------------------------

TEST_F(TagWorkflowTest, TheListsAreSavedCleanAndUsedAtOnce)
{
    // Cancelling leaves the default genre list in place.
    window->tag_workflow().configure_genre_suggestions(); // cancelled
    EXPECT_EQ(window->tag_workflow().genre_suggestions(), DEFAULT_GENRE_SUGGESTIONS);
    // Entries are trimmed, a case-insensitive duplicate and an empty entry are dropped, and the
    // first spelling is kept, giving Rock and Techno.
    dialogs->lists.enqueue(QStringList{u" Rock "_s, u"rock"_s, QString(), u"Techno"_s});
    window->tag_workflow().configure_genre_suggestions();
    const QStringList genres{u"Rock"_s, u"Techno"_s};
    EXPECT_EQ(window->tag_workflow().genre_suggestions(), genres);
    // The new list reaches the table as well, not only the workflow and settings.
    EXPECT_EQ(window->table().genre_suggestions(), genres);
    EXPECT_EQ(settings.value(u"tags/genre_suggestions"_s).toStringList(), genres);
    EXPECT_EQ(status(), u"Saved 2 genre suggestions.");

    QStringList many;
    // 25 suffixes are offered, but only the first 20 are kept.
    for (int k = 1; k <= 25; ++k)
        many << u"(v%1)"_s.arg(k);
    dialogs->lists.enqueue(many);
    window->tag_workflow().configure_title_suffixes();
    EXPECT_EQ(window->tag_workflow().title_suffixes(), many.mid(0, 20));
    EXPECT_EQ(status(), u"Saved 20 title suffixes.");

    MainWindow restarted(&settings);
    EXPECT_EQ(restarted.tag_workflow().genre_suggestions(), genres);
    EXPECT_EQ(restarted.table().genre_suggestions(), genres);
    EXPECT_EQ(restarted.tag_workflow().title_suffixes(), many.mid(0, 20));
}

// Tag columns --------------------------------------------------------------------------------------

TEST_F(TagWorkflowTest, TagSettingsRebuildTheTableAndSurviveARestart)
{
    add(2);
    ColumnReorderHeader *header = qobject_cast<ColumnReorderHeader *>(window->table().horizontalHeader());
    header->moveSection(1, 3);                      // the user had dragged Title to the right
    // Even a cancelled dialog is sent the current columns, which are still the defaults.
    window->tag_workflow().configure_tag_columns(); // cancelled
    EXPECT_EQ(dialogs->tag_column_requests.size(), 1u);
    EXPECT_EQ(dialogs->tag_column_requests[0].first, default_tag_columns());

    // Four tag columns with Japanese labels; the year label has spaces that are trimmed before
    // saving. The bulk keys name album, which is not a displayed column, so it is dropped.
    dialogs->tag_column_answers.enqueue(TagColumnSettingsResult{{{u"title"_s, u"曲名"_s},
                                                                 {u"year"_s, u"  年 "_s},
                                                                 {u"rating wmp"_s, u"評価"_s},
                                                                 {u"artist"_s, u"歌手"_s}},
                                                                {u"rating wmp"_s, u"year"_s, u"album"_s}});
    window->tag_workflow().configure_tag_columns();
    // The number column comes first, then the four tag columns, then the fixed file and audio
    // columns.
    const QStringList expected_keys{u"number"_s,     u"title"_s,        u"year"_s,
                                    u"rating wmp"_s, u"artist"_s,       u"filename"_s,
                                    u"codec"_s,      u"quality_text"_s, u"duration_text"_s};
    EXPECT_EQ(column_keys(), expected_keys);
    // Bulk keys follow the column order, year before rating wmp, not the order they were given in.
    EXPECT_EQ(window->tag_workflow().bulk_tag_keys(), (QStringList{u"year"_s, u"rating wmp"_s}));
    // The earlier drag of Title is undone: every visual position matches its logical index again.
    for (int logical = 0; logical < header->count(); ++logical)
        EXPECT_EQ(header->visualIndex(logical), logical);
    EXPECT_EQ(window->table().columnWidth(3), 120);
    EXPECT_EQ(window->table().columnWidth(2), 135);
    EXPECT_EQ(settings.value(u"tags/table_columns"_s).toString(),
              u"[{\"key\": \"title\", \"ja\": \"曲名\"}, {\"key\": \"year\", \"ja\": \"年\"}, {\"key\": "
              u"\"rating wmp\", "
              "\"ja\": \"評価\"}, {\"key\": \"artist\", \"ja\": \"歌手\"}]");
    EXPECT_EQ(settings.value(u"tags/bulk_edit_tags"_s).toString(), u"[\"year\", \"rating wmp\"]");
    // The saved header state is cleared so the old drag is not restored on the next start.
    EXPECT_EQ(settings.value(u"table/header_state"_s).toString(), QString());
    EXPECT_EQ(status(), u"Updated 4 displayed tag columns.");
    // English shows the tag key, and switching to Japanese shows the configured label.
    EXPECT_EQ(window->model().headerData(2, Qt::Horizontal).toString(), u"year");
    window->change_language(u"ja"_s, false, false);
    EXPECT_EQ(window->model().headerData(2, Qt::Horizontal).toString(), u"年");

    // Closing and syncing lets the restarted window read what this one wrote.
    window->close();
    settings.sync();
    MainWindow restarted(&settings);
    EXPECT_EQ(restarted.tag_workflow().tag_columns(), window->tag_workflow().tag_columns());
    EXPECT_EQ(restarted.tag_workflow().bulk_tag_keys(), (QStringList{u"year"_s, u"rating wmp"_s}));
    EXPECT_EQ(restarted.model().columns().size(), expected_keys.size());
}

TEST_F(TagWorkflowTest, AnInvalidStoredConfigurationFallsBackToTheDefaults)
{
    for (const QVariant &stored :
         {QVariant(u"[{\"key\": "_s), QVariant(42), QVariant(u"{\"key\": \"year\"}"_s)}) {
        settings.setValue(u"tags/table_columns"_s, stored);
        settings.setValue(u"tags/bulk_edit_tags"_s, u"not json"_s);
        MainWindow restarted(&settings);
        // Prints the stored value when the check fails, so the failing case can be seen.
        EXPECT_EQ(restarted.tag_workflow().tag_columns(), default_tag_columns())
            << stored.toString().toStdString();
        EXPECT_EQ(restarted.tag_workflow().bulk_tag_keys(),
                  (QStringList{u"artist"_s, u"album"_s, u"genre"_s}));
    }
}

TEST_F(TagWorkflowTest, TheHeaderMenuOffersTagSettingsAndFitting)
{
    QHeaderView *header = window->table().horizontalHeader();
    // Emits the header's context-menu signal directly, as a right-click would, and then finds the
    // menu as a child of the header.
    Q_EMIT header->customContextMenuRequested(QPoint(10, 5));
    auto *menu = header->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), u"Tag Settings…");
    EXPECT_EQ(actions[1]->text(), u"Fit All Columns");
    // The first action opens the tag column dialog, which is recorded even with no queued answer.
    actions[0]->trigger();
    EXPECT_EQ(dialogs->tag_column_requests.size(), 1u);
    actions[1]->trigger();
    EXPECT_EQ(status(), u"Fitted all columns to their contents.");
    menu->close();
}

// A user's whole session, read back by an independent reader --------------------------------------

TEST_F(TagWorkflowTest, ColumnsBulkEditNumbersSuffixAndCoverReachTheFiles)
{
    // Three MP3 and two FLAC files: year lives in a Vorbis field of its own, and in the MP3
    // files' custom-tag payload (ID3 has no frame for the name).
    QStringList paths;
    // Files 01 to 03 are MP3 and 04 to 05 are FLAC.
    for (int k = 1; k <= 5; ++k)
        paths << files.copy(k <= 3 ? u"media/plain.mp3"_s : u"media/plain.flac"_s,
                            u"%1.%2"_s.arg(k, 2, 10, QChar(u'0')).arg(k <= 3 ? u"mp3" : u"flac"));
    window->add_paths(paths);
    // Eight tag columns, so disc and track numbers and their totals can be edited; album, year and
    // rating are offered for bulk editing.
    dialogs->tag_column_answers.enqueue(TagColumnSettingsResult{{{u"title"_s, u"タイトル"_s},
                                                                 {u"album"_s, u"アルバム"_s},
                                                                 {u"year"_s, u"年"_s},
                                                                 {u"rating wmp"_s, u"評価"_s},
                                                                 {u"discnumber"_s, u"Disc"_s},
                                                                 {u"disctotal"_s, u"Disc合計"_s},
                                                                 {u"track"_s, u"Track"_s},
                                                                 {u"tracktotal"_s, u"Track合計"_s}},
                                                                {u"album"_s, u"year"_s, u"rating wmp"_s}});
    window->tag_workflow().configure_tag_columns();
    window->editing().set_enabled(true);
    for (int row = 0; row < 5; ++row)
        set(row, "title", u"Song %1"_s.arg(row + 1));

    window->table().selectAll();
    dialogs->bulk_edits.enqueue(BulkEditResult{
        {{u"album"_s, u"Night Drive"_s}, {u"year"_s, u"2024"_s}, {u"rating wmp"_s, 4}}, false, {}});
    window->tag_workflow().open_bulk_edit_dialog();
    dialogs->auto_numbers.enqueue(AutoNumberResult{1, 1});
    // Disc 1 and tracks 1 to 5, so the MP3 files expect 01/05 and 01/01.
    window->tag_workflow().auto_number_tracks();
    dialogs->title_suffixes.enqueue(TitleSuffixResult{u"(instrumental)"_s, true});
    window->tag_workflow().append_title_suffix();
    const QString cover = files.copy(u"media/cover.png"_s);
    // The cover is dropped onto the artwork label as a file, as a user would drag it.
    ASSERT_TRUE(drop_file(&window->artwork_label(), cover));
    // No save command is called in this test, so the text tags read below have reached the files
    // by the time edit mode is turned off.
    window->editing().set_enabled(false);
    ASSERT_FALSE(window->edit_mode());

    for (int k = 0; k < 5; ++k) {
        const QJsonObject read = read_with_mutagen(paths[k]);
        const QJsonObject tags = read[u"tags"_s].toObject();
        const QString shown = QString::fromUtf8(QJsonDocument(tags).toJson());
        const QString title = u"Song %1 (instrumental)"_s.arg(k + 1);
        if (k < 3) {
            EXPECT_EQ(tags[u"TIT2"_s].toString(), title) << shown.toStdString();
            EXPECT_EQ(tags[u"TALB"_s].toString(), u"Night Drive");
            EXPECT_EQ(tags[u"POPM"_s].toString(), u"196"); // four stars
            // Row k holds file k+1, so the first file gets 01/05.
            EXPECT_EQ(tags[u"TRCK"_s].toString(), u"0%1/05"_s.arg(k + 1));
            EXPECT_EQ(tags[u"TPOS"_s].toString(), u"01/01");
            // The year is read from the JSON payload held in the custom text frame.
            const QJsonObject payload =
                QJsonDocument::fromJson(tags[u"TXXX:Vellora Tags"_s].toString().toUtf8()).object();
            EXPECT_EQ(payload[u"year"_s].toString(), u"2024") << shown.toStdString();
        } else {
            // The FLAC tags come back as arrays of values, and the first value is checked.
            EXPECT_EQ(tags[u"TITLE"_s].toArray().first().toString(), title) << shown.toStdString();
            EXPECT_EQ(tags[u"ALBUM"_s].toArray().first().toString(), u"Night Drive");
            EXPECT_EQ(tags[u"YEAR"_s].toArray().first().toString(), u"2024");
            EXPECT_EQ(tags[u"RATING_WMP"_s].toArray().first().toString(), u"4");
            EXPECT_EQ(tags[u"TRACKNUMBER"_s].toArray().first().toString(), u"0%1"_s.arg(k + 1));
            EXPECT_EQ(tags[u"TRACKTOTAL"_s].toArray().first().toString(), u"05");
            EXPECT_EQ(tags[u"DISCNUMBER"_s].toArray().first().toString(), u"01");
        }
        const QJsonArray pictures = read[u"pictures"_s].toArray();
        ASSERT_EQ(pictures.size(), 1);
        // Each file holds exactly one picture, whose hash equals that of the dropped cover.
        EXPECT_EQ(pictures[0].toObject()[u"sha256"_s].toString(), sha256_hex(read_bytes(cover)));
    }
}

} // namespace
