// The tag workflow's dialogs, real and offscreen, with their follow-up questions answered by script.
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "support/fixtures.h"
#include "ui/drop_events.h"
#include "ui/scripted_dialogs.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/artwork_path_drop_edit.h"
#include "ui/tagging/auto_number_dialog.h"
#include "ui/tagging/bulk_edit_dialog.h"
#include "ui/tagging/genre_completion_line_edit.h"
#include "ui/tagging/genre_settings_dialog.h"
#include "ui/tagging/tag_column_settings_dialog.h"
#include "ui/tagging/title_suffix_dialog.h"
#include "ui/tagging/title_suffix_settings_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Typing te matches Techno and Tech House; with no Down press Enter takes Techno, and two Down
// presses land on Tech House.
const QStringList GENRES = {u"Techno"_s, u"Tech House"_s, u"Trance"_s, u"Rock"_s};

// Types into the field, then presses Enter as the user does while the completion popup is open:
// the popup has the keyboard, so the key goes to it. `downs` moves the highlight first.
void complete_with_enter(GenreCompletionLineEdit *field, const QString &typed, int downs = 0)
{
    // The field needs focus so the typed keys open its completion popup.
    field->setFocus();
    QTest::keyClicks(field, typed);
    QAbstractItemView *popup = field->completer()->popup();
    // An ASSERT in this void helper returns from the helper only; the caller goes on and its own
    // expectations then fail.
    ASSERT_TRUE(popup->isVisible());
    for (int k = 0; k < downs; ++k)
        QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
}

TEST(GenreCompletionTest, EnterInTheTablesPopupTakesTheHighlightedOrFirstSuggestion)
{
    // Each case builds its own model and view, so the genre written in the first case cannot leave
    // the second with a filled cell.
    for (const auto &[downs, expected] : {std::pair{0, u"Techno"_s}, std::pair{2, u"Tech House"_s}}) {
        PlaylistModel model(normalize_tag_columns(Json::parse(R"(["title", "genre"])")));
        model.set_tracks({std::make_shared<Track>(u"/m/a.mp3"_s, u"a.mp3"_s)});
        SpreadsheetTableView view;
        view.setModel(&model);
        view.set_genre_suggestions(GENRES);
        view.set_editing_enabled(true);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QModelIndex cell = model.index(0, *model.column_for_key(u"genre"_s));
        view.setCurrentIndex(cell);
        // Opening the editor moves focus to it, which is how the next line finds the genre field.
        view.edit(cell);
        auto *editor = qobject_cast<GenreCompletionLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        complete_with_enter(editor, u"te"_s, downs);
        EXPECT_EQ(model.tracks()[0]->genre, expected);
        // The completed value reaches the model as an edit: row 0 is recorded as dirty.
        EXPECT_TRUE(model.dirty_rows().contains(0));
    }
}

// Ctrl+Enter fills the selection with the typed text at the first press, popup open or not.
TEST(GenreCompletionTest, CtrlEnterWithThePopupOpenFillsTheSelectionAtOnce)
{
    PlaylistModel model(normalize_tag_columns(Json::parse(R"(["title", "genre"])")));
    model.set_tracks({std::make_shared<Track>(u"/m/a.mp3"_s, u"a.mp3"_s),
                      std::make_shared<Track>(u"/m/b.mp3"_s, u"b.mp3"_s),
                      std::make_shared<Track>(u"/m/c.mp3"_s, u"c.mp3"_s)});
    SpreadsheetTableView view;
    view.setModel(&model);
    view.set_genre_suggestions(GENRES);
    view.set_editing_enabled(true);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int genre_column = *model.column_for_key(u"genre"_s);
    view.setCurrentIndex(model.index(0, genre_column));
    // The selection is set after the current index, so the three genre cells stay selected when
    // editing starts on row 0.
    view.selectionModel()->select(QItemSelection(model.index(0, genre_column), model.index(2, genre_column)),
                                  QItemSelectionModel::ClearAndSelect);
    view.edit(model.index(0, genre_column));
    auto *editor = qobject_cast<GenreCompletionLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Tr matches Trance in the suggestions, yet the fill writes the typed Tr, not the suggestion.
    QTest::keyClicks(editor, u"Tr"_s);
    QAbstractItemView *popup = editor->completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(popup->isVisible());
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(model.tracks()[std::size_t(row)]->genre, u"Tr") << row;
}

// Bulk edit ------------------------------------------------------------------------------------------

BulkEditRequest bulk_request(int selected = 3)
{
    // The request holds six columns, six bulk keys of which two, bogus and composer, are not
    // columns, the genre suggestions, the selected count and a total of 7; the dialog shows only
    // bulk keys that are columns, in column order.
    return {normalize_tag_columns(Json::parse(
                R"(["title", "artist", {"key": "album", "ja": "収録盤"}, "genre", "rating wmp", "year"])")),
            {u"year"_s, u"bogus"_s, u"album"_s, u"rating wmp"_s, u"genre"_s, u"composer"_s},
            GENRES,
            selected,
            7};
}

QStringList field_keys(const BulkEditDialog &dialog)
{
    QStringList keys;
    // Keys come out in the dialog's field order.
    for (const BulkEditDialog::Field &field : dialog.fields())
        keys << field.key;
    return keys;
}

TEST(BulkEditDialogTest, OffersTheBulkKeysInColumnOrderUnderTheirColumnNames)
{
    ScriptedDialogs dialogs;
    BulkEditDialog english(bulk_request(), dialogs);
    EXPECT_EQ(field_keys(english), (QStringList{u"album"_s, u"genre"_s, u"rating wmp"_s, u"year"_s}));
    EXPECT_EQ(english.field(u"album"_s)->check->text(), u"Album");
    EXPECT_EQ(english.count_label()->text(), u"Selected: 3 / 7 tracks");
    auto *rating = qobject_cast<QComboBox *>(english.field(u"rating wmp"_s)->editor);
    ASSERT_NE(rating, nullptr);
    // Each rating item shows as many filled stars as its index: item 0 has none, item 3 has three,
    // and item 5 holds the value 5.
    EXPECT_EQ(rating->itemText(0), u"☆☆☆☆☆");
    EXPECT_EQ(rating->itemText(3), u"★★★☆☆");
    EXPECT_EQ(rating->itemData(5).toInt(), 5);

    // The language is global, so English is set back at the end; the Japanese column name comes
    // from the request's ja entry and year from the translations.
    set_language(u"ja"_s);
    BulkEditDialog japanese(bulk_request(), dialogs);
    EXPECT_EQ(japanese.field(u"album"_s)->check->text(), u"収録盤");
    EXPECT_EQ(japanese.field(u"year"_s)->check->text(), u"年");
    set_language(u"en"_s);
}

TEST(BulkEditDialogTest, TypingAndChoosingCheckTheirFields)
{
    ScriptedDialogs dialogs;
    BulkEditDialog dialog(bulk_request(), dialogs);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.metadata_values().empty());

    // The album text keeps its leading and trailing spaces in the values, as the expectations
    // below show.
    QTest::keyClicks(dialog.field(u"album"_s)->editor, u"  Live 1999 "_s);
    auto *rating = qobject_cast<QComboBox *>(dialog.field(u"rating wmp"_s)->editor);
    rating->setFocus();
    // Three Down presses take the rating from item 0 to item 3, value 3.
    for (int k = 0; k < 3; ++k)
        QTest::keyClick(rating, Qt::Key_Down);
    dialog.field(u"year"_s)->check->setChecked(true); // checked and empty: clears the tag

    auto *genre = qobject_cast<GenreCompletionLineEdit *>(dialog.field(u"genre"_s)->editor);
    ASSERT_NE(genre, nullptr);
    EXPECT_EQ(genre->completer()->maxVisibleItems(), 12);
    genre->setFocus();
    QTest::keyClicks(genre, u"tr"_s);
    // Unchecking here proves that completing the genre checks its field on its own.
    dialog.field(u"genre"_s)->check->setChecked(false); // typing checked it; the completion checks it again
    QTest::keyClick(genre->completer()->popup(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Rejected); // Enter in the popup only completes

    const std::vector<std::pair<QString, QVariant>> expected = {{u"album"_s, u"  Live 1999 "_s},
                                                                {u"genre"_s, u"Trance"_s},
                                                                {u"rating wmp"_s, 3},
                                                                {u"year"_s, QString()}};
    // Values come in field order, one pair per checked field; year is checked and empty, so it
    // carries an empty string.
    EXPECT_EQ(dialog.metadata_values(), expected);
    EXPECT_FALSE(dialog.artwork_requested());

    QTest::keyClick(dialog.field(u"album"_s)->editor, Qt::Key_Return); // Enter in a field applies
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // No warning box was shown, so nothing checked on apply was refused.
    EXPECT_TRUE(dialogs.notices.isEmpty());
}

TEST(BulkEditDialogTest, TheArtworkPathComesFromADropOrTheFileDialog)
{
    FixtureCopies files;
    const QString png = files.copy(u"media/cover.png"_s);
    const QString jpeg = files.copy(u"media/back.jpg"_s);
    ScriptedDialogs dialogs;
    BulkEditDialog dialog(bulk_request(), dialogs);
    ArtworkPathDropEdit *field = dialog.artwork_edit();
    // The path field is read only, so a path can only come from a drop or the browse button.
    EXPECT_TRUE(field->isReadOnly());

    // A GIF is refused and leaves the artwork box unchecked; the PNG drop sets the path and checks
    // the box.
    EXPECT_FALSE(drop_file(field, files.copy(u"media/cover.gif"_s)));
    EXPECT_FALSE(dialog.artwork_check()->isChecked());
    EXPECT_TRUE(drop_file(field, png));
    EXPECT_EQ(dialog.artwork_path(), png);
    EXPECT_TRUE(dialog.artwork_requested());
    // The clear action is visible only while the field holds a path.
    EXPECT_TRUE(field->clear_action()->isVisible());
    field->clear_action()->trigger();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(field->clear_action()->isVisible());

    dialog.artwork_check()->setChecked(false);
    // Browse asks the scripted file dialog, which returns the first name of the queued list.
    dialogs.open_files.enqueue({jpeg});
    dialog.browse_button()->click();
    EXPECT_EQ(dialog.artwork_path(), jpeg);
    EXPECT_TRUE(dialog.artwork_requested());
    dialog.apply_button()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted); // the artwork alone is enough
}

TEST(BulkEditDialogTest, RefusesIncompleteInputAndStaysOpen)
{
    FixtureCopies files;
    // The file has a PNG name but its content is not a full image.
    write_bytes(files.path(u"broken.png"_s), "\x89PNG only");
    ScriptedDialogs dialogs;
    BulkEditDialog dialog(bulk_request(0), dialogs);
    // Four applies, each refused with one notice: no track selected; tracks selected but no field
    // checked; artwork checked with no path; the broken PNG as path, refused with the same message
    // as an empty path.
    dialog.apply_button()->click();
    dialog.set_selected_count(2);
    dialog.apply_button()->click();
    dialog.artwork_check()->setChecked(true);
    dialog.apply_button()->click();
    dialog.artwork_edit()->setText(files.path(u"broken.png"_s));
    dialog.apply_button()->click();
    EXPECT_EQ(dialogs.notices,
              (QStringList{u"Bulk Edit: Select tracks to update, or click Select All Tracks."_s,
                           u"Bulk Edit: Check at least one bulk-edit field."_s,
                           u"Bulk Artwork: Drop or select a JPEG / PNG image first."_s,
                           u"Bulk Artwork: Drop or select a JPEG / PNG image first."_s}));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A negative count is shown as 0.
    dialog.set_selected_count(-4);
    EXPECT_EQ(dialog.count_label()->text(), u"Selected: 0 / 7 tracks");
}

TEST(BulkEditDialogTest, TheWindowsQuestionRunsTheDialogAndItsSelectAllButton)
{
    // The real Dialogs, not the scripted ones, so the dialog runs modally.
    Dialogs dialogs;
    int select_all_calls = 0;
    // A zero-delay timer fires only once the modal dialog's event loop is running, so the dialog
    // can be found as the active modal widget and driven.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<BulkEditDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Select All calls the callback passed to ask_bulk_edit, which returns 7, and the count
        // label takes that number; without it the request's count of 0 would be refused on apply.
        dialog->select_all_button()->click();
        EXPECT_EQ(dialog->count_label()->text(), u"Selected: 7 / 7 tracks");
        QTest::keyClicks(dialog->field(u"year"_s)->editor, u"2001"_s);
        dialog->apply_button()->click();
    });
    const std::optional<BulkEditResult> result = dialogs.ask_bulk_edit(nullptr, bulk_request(0), [&] {
        ++select_all_calls;
        return 7;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(select_all_calls, 1);
    EXPECT_EQ(result->values, (std::vector<std::pair<QString, QVariant>>{{u"year"_s, u"2001"_s}}));
    EXPECT_FALSE(result->artwork_requested);
}

// Auto-numbering and title suffixes ----------------------------------------------------------------

TEST(AutoNumberDialogTest, ShowsTwoDigitsAndReadsTypedNumbers)
{
    AutoNumberDialog dialog;
    // The disc number is shown with two digits, 1 as 01, while 120 has three.
    EXPECT_EQ(dialog.disc_box()->text(), u"01");
    EXPECT_EQ(dialog.disc_box()->maximum(), 999);
    EXPECT_EQ(dialog.first_track_box()->maximum(), 9999);
    dialog.first_track_box()->setValue(120);
    EXPECT_EQ(dialog.first_track_box()->text(), u"120");
    auto *line = dialog.disc_box()->findChild<QLineEdit *>();
    line->selectAll();
    // The typed text reaches the value only once interpretText runs, so 07 becomes 7 after it.
    QTest::keyClicks(line, u"07"_s);
    dialog.disc_box()->interpretText();
    EXPECT_EQ(dialog.disc_number(), 7);
    EXPECT_EQ(dialog.first_track_number(), 120);
}

TEST(TitleSuffixDialogTest, OffersTheCleanListAndPreviewsTheChoice)
{
    // The four suffixes are trimmed, the empty one dropped and (live) dropped as a
    // case-insensitive repeat of (Live), leaving (Live) and (Remix).
    TitleSuffixDialog dialog(3, {u" (Live) "_s, u"(live)"_s, QString(), u"(Remix)"_s}, false);
    ASSERT_EQ(dialog.suffix_box()->count(), 2);
    EXPECT_EQ(dialog.suffix_box()->itemText(0), u"(Live)");
    EXPECT_FALSE(dialog.suffix_box()->isEditable());
    // Without a space the suffix is joined straight onto the sample title.
    EXPECT_EQ(dialog.preview_label()->text(), u"Preview: Song Title(Live)");
    dialog.space_check()->setChecked(true);
    dialog.suffix_box()->setCurrentIndex(1);
    EXPECT_EQ(dialog.preview_label()->text(), u"Preview: Song Title (Remix)");
    EXPECT_EQ(dialog.selected_suffix(), u"(Remix)");
    EXPECT_TRUE(dialog.inserts_space());
    EXPECT_TRUE(dialog.findChild<QLabel *>()->text().contains(u"the selected 3 tracks"_s));
}

// The two list dialogs -------------------------------------------------------------------------------

QStringList numbered(int count)
{
    QStringList items;
    // Gives (s1) to (s count).
    for (int k = 1; k <= count; ++k)
        items << u"(s%1)"_s.arg(k);
    return items;
}

TEST(ListSettingsDialogTest, TheSuffixListHoldsAtMostTwentyAndNeverLosesItsLastItem)
{
    ScriptedDialogs dialogs;
    TitleSuffixSettingsDialog full(numbered(25), dialogs);
    const auto &w = full.widgets();
    // Of 25 suffixes given, only the first 20 are kept, and Add is disabled at the limit.
    EXPECT_EQ(w.list->count(), 20);
    EXPECT_EQ(w.count->text(), u"20 / 20");
    EXPECT_FALSE(w.add->isEnabled());
    // Calling add_item directly at the limit shows the limit notice and adds nothing.
    full.add_item();
    EXPECT_EQ(dialogs.notices, QStringList{u"Title Suffixes: Up to 20 suffixes can be registered."_s});
    // Remove takes the current row 0, (s1), and row 0 then holds (s2), which stays current.
    w.remove->click();
    EXPECT_EQ(w.count->text(), u"19 / 20");
    EXPECT_TRUE(w.add->isEnabled());
    EXPECT_EQ(w.list->currentRow(), 0);
    EXPECT_EQ(w.list->currentItem()->text(), u"(s2)");

    TitleSuffixSettingsDialog single({u"only"_s}, dialogs);
    // With a single item it cannot be removed or moved.
    EXPECT_FALSE(single.widgets().remove->isEnabled());
    EXPECT_FALSE(single.widgets().move_up->isEnabled());
    EXPECT_FALSE(single.widgets().move_down->isEnabled());
}

TEST(ListSettingsDialogTest, AddingAndEditingRefuseBlanksAndRepeats)
{
    ScriptedDialogs dialogs;
    TitleSuffixSettingsDialog dialog({u"(off vocal)"_s, u"(instrumental)"_s}, dialogs);
    const auto &w = dialog.widgets();
    // One answer per Add click: a trimmed, case-insensitive repeat is refused, blanks are refused,
    // nullopt cancels without a notice, and the last is added trimmed and made current at row 2.
    dialogs.texts << u" (OFF VOCAL) "_s << u"   "_s << std::nullopt << u"  (Live) "_s;
    for (int k = 0; k < 4; ++k)
        w.add->click();
    EXPECT_EQ(dialogs.notices, (QStringList{u"Title Suffix: That suffix is already registered."_s,
                                            u"Title Suffix: Enter a suffix."_s}));
    EXPECT_EQ(dialog.items(), (QStringList{u"(off vocal)"_s, u"(instrumental)"_s, u"(Live)"_s}));
    EXPECT_EQ(w.list->currentRow(), 2);

    dialogs.notices.clear();
    // Edit works on current row 2: (INSTRUMENTAL) repeats row 1 and is refused, while (live)
    // differs only in case from the edited item itself and is taken.
    dialogs.texts << u"(INSTRUMENTAL)"_s << u"(live)"_s; // the item being edited does not count
    w.edit->click();
    w.edit->click();
    EXPECT_EQ(dialogs.notices, QStringList{u"Title Suffix: That suffix is already registered."_s});
    EXPECT_EQ(dialog.items().last(), u"(live)");

    // Two moves up carry (live) from row 2 to row 0, where Move Up is disabled.
    w.move_up->click();
    w.move_up->click();
    EXPECT_EQ(dialog.items(), (QStringList{u"(live)"_s, u"(off vocal)"_s, u"(instrumental)"_s}));
    EXPECT_EQ(w.list->currentRow(), 0);
    EXPECT_FALSE(w.move_up->isEnabled());
    w.move_down->click();
    EXPECT_EQ(dialog.items()[1], u"(live)");
}

TEST(ListSettingsDialogTest, SavingChecksItemsEditedInPlace)
{
    ScriptedDialogs dialogs;
    GenreSettingsDialog dialog({u"Rock"_s, u"Pop"_s}, dialogs);
    const auto &w = dialog.widgets();
    EXPECT_EQ(w.count->text(), u"2 suggestions");
    // Genre items are editable in place, so the list is only checked on save.
    EXPECT_TRUE(w.list->item(0)->flags() & Qt::ItemIsEditable);

    // A space-padded, lower-case repeat of Rock is refused on save, then a blank item is refused,
    // and the dialog stays open.
    w.list->item(1)->setText(u" rock "_s);
    w.save->click();
    w.list->item(1)->setText(u"  "_s);
    w.save->click();
    EXPECT_EQ(dialogs.notices,
              (QStringList{u"Genre Suggestions: That genre is already registered."_s,
                           u"Genre Suggestions: Keep at least one non-empty genre suggestion."_s}));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    w.list->item(1)->setText(u" Jazz  "_s);
    w.save->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Saved items come back trimmed.
    EXPECT_EQ(dialog.genres(), (QStringList{u"Rock"_s, u"Jazz"_s}));

    // An empty list starts the dialog with the default suggestions.
    GenreSettingsDialog defaults(QStringList{}, dialogs);
    EXPECT_EQ(defaults.genres(), DEFAULT_GENRE_SUGGESTIONS);
    EXPECT_TRUE(defaults.widgets().add->isEnabled()); // no limit
}

// Tag columns --------------------------------------------------------------------------------------

QStringList item_keys(const QListWidget *list)
{
    QStringList keys;
    // Keys come from each row's Qt::UserRole data, not from its shown text.
    for (int row = 0; row < list->count(); ++row)
        keys << list->item(row)->data(Qt::UserRole).toString();
    return keys;
}

QStringList ticked(const QListWidget *list)
{
    QStringList keys;
    for (int row = 0; row < list->count(); ++row) {
        // Only rows whose check state is Checked count.
        if (list->item(row)->checkState() == Qt::Checked)
            keys << list->item(row)->data(Qt::UserRole).toString();
    }
    return keys;
}

void make_current(QListWidget *list, const QString &key)
{
    const int row = int(item_keys(list).indexOf(key));
    // An ASSERT here returns from this helper only, leaving the current row unchanged.
    ASSERT_GE(row, 0) << key.toStdString();
    list->setCurrentRow(row);
}

TEST(TagColumnSettingsDialogTest, ChoosesOrdersAndRenamesColumns)
{
    ScriptedDialogs dialogs;
    TagColumnSettingsDialog dialog(normalize_tag_columns(Json::parse(R"(["title", "artist", "album"])")),
                                   dialogs, nullptr, {u"album"_s, u"title"_s});
    const auto &w = dialog.widgets();
    EXPECT_EQ(w.configured->item(0)->text(), u"Title  —  タイトル");
    EXPECT_EQ(w.japanese_name->text(), u"タイトル");
    EXPECT_EQ(ticked(w.bulk), (QStringList{u"title"_s, u"album"_s}));
    EXPECT_FALSE(item_keys(w.available).contains(u"title"_s));
    // The available list holds every known key not yet configured, 79 here.
    EXPECT_EQ(w.available->count(), 79);

    // The filter is trimmed and matched case-insensitively against parts of keys; album itself is
    // configured, so it is not listed.
    w.filter->setText(u" ALBUM"_s);
    EXPECT_EQ(item_keys(w.available),
              (QStringList{u"albumartist"_s, u"albumartistsort"_s, u"albumsort"_s, u"origalbum"_s,
                           u"replaygain_album_gain"_s, u"replaygain_album_peak"_s}));
    w.filter->clear();

    make_current(w.available, u"year"_s);
    // An added key goes to the end of the configured list and the bulk list, leaves the available
    // list, and is made current with its default Japanese name.
    w.add->click();
    EXPECT_EQ(item_keys(w.configured).last(), u"year");
    EXPECT_EQ(w.japanese_name->text(), u"年");
    EXPECT_FALSE(item_keys(w.available).contains(u"year"_s));
    EXPECT_EQ(item_keys(w.bulk).last(), u"year");
    EXPECT_EQ(ticked(w.bulk), (QStringList{u"title"_s, u"album"_s})); // a new column starts unticked

    // Typing appends to the Japanese name, and both lists relabel the row at once.
    QTest::keyClicks(w.japanese_name, u" Era"_s);
    EXPECT_EQ(w.configured->currentItem()->text(), u"year  —  年 Era");
    EXPECT_EQ(w.bulk->item(3)->text(), u"year  —  年 Era");

    // Two moves take year from row 3 to row 1; the bulk list follows.
    w.move_up->click();
    w.move_up->click();
    EXPECT_EQ(item_keys(w.configured), (QStringList{u"title"_s, u"year"_s, u"artist"_s, u"album"_s}));
    EXPECT_EQ(item_keys(w.bulk), item_keys(w.configured));
    // Dragging an item in the list moves its row; the bulk list follows the new order.
    w.configured->model()->moveRow(QModelIndex(), 0, QModelIndex(), 4);
    EXPECT_EQ(item_keys(w.bulk), (QStringList{u"year"_s, u"artist"_s, u"album"_s, u"title"_s}));
    EXPECT_EQ(ticked(w.bulk), (QStringList{u"album"_s, u"title"_s}));
    EXPECT_EQ(w.configured->currentRow(), 0); // year, now first
    EXPECT_FALSE(w.move_up->isEnabled());

    make_current(w.configured, u"album"_s);
    // Removing album makes the item that takes its row current, here title, and returns album to
    // the available list.
    w.remove->click();
    EXPECT_EQ(w.configured->currentItem()->data(Qt::UserRole).toString(), u"title"); // took its row
    EXPECT_EQ(ticked(w.bulk), QStringList{u"title"_s});
    EXPECT_TRUE(item_keys(w.available).contains(u"album"_s));

    w.save->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The saved columns follow the configured order with their Japanese names, the edited one
    // included.
    const std::vector<TagColumn> expected = {
        {u"year"_s, u"年 Era"_s}, {u"artist"_s, u"アーティスト"_s}, {u"title"_s, u"タイトル"_s}};
    EXPECT_EQ(dialog.columns(), expected);
    EXPECT_EQ(dialog.bulk_tag_keys(), QStringList{u"title"_s});
}

TEST(TagColumnSettingsDialogTest, RefusesEmptyJapaneseNamesAndRestoresDefaults)
{
    ScriptedDialogs dialogs;
    TagColumnSettingsDialog dialog(normalize_tag_columns(Json::parse(R"(["year", "comment"])")), dialogs,
                                   nullptr, {u"year"_s});
    const auto &w = dialog.widgets();
    // One empty and one all-space name, each refused on save with the same notice.
    for (const QString &blank : {QString(), u"   "_s}) {
        w.japanese_name->selectAll();
        QTest::keyClick(w.japanese_name, Qt::Key_Delete);
        QTest::keyClicks(w.japanese_name, blank);
        w.save->click();
    }
    EXPECT_EQ(dialogs.notices, (QStringList(2, u"Tag Columns: Japanese column names cannot be empty."_s)));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Removing every column leaves nothing to edit, so Remove and the name field are disabled and
    // the bulk list is empty.
    while (w.configured->count() > 0)
        w.remove->click();
    EXPECT_FALSE(w.remove->isEnabled());
    EXPECT_FALSE(w.japanese_name->isEnabled());
    EXPECT_EQ(w.bulk->count(), 0);
    EXPECT_TRUE(dialog.columns().empty());

    // Restore puts back the default columns with artist, album and genre ticked, and makes row 0,
    // titled タイトル, current.
    w.restore->click();
    EXPECT_EQ(dialog.columns(), default_tag_columns());
    EXPECT_EQ(ticked(w.bulk), (QStringList{u"artist"_s, u"album"_s, u"genre"_s}));
    EXPECT_EQ(w.configured->currentRow(), 0);
    EXPECT_EQ(w.japanese_name->text(), u"タイトル");
    EXPECT_FALSE(w.move_up->isEnabled());
    EXPECT_TRUE(w.move_down->isEnabled());
}

} // namespace
