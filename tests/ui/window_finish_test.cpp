// The window as a new user meets it with a keyboard, a screen reader, a small screen and Japanese:
// the transport keys move the selection, full screen returns to the window's state, Qt's own
// buttons follow the language, every control has a spoken name, menus have access keys and show
// their shortcuts, and every window and dialog opens inside the screen.
#include "audio/output_texts.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "tags/tag_reader.h"
#include "ui/lyrics/synced_lyrics_editor.h"
#include "ui/playback/playback_controller.h"
#include "ui/playback/seek_slider.h"
#include "ui/table/playlist_list_widget.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/genre_completion_line_edit.h"
#include "ui/tagging/tag_column_settings_dialog.h"
#include "ui/widgets/elided_label.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTest>
#include <QToolTip>

#include <cmath>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class WindowFinishTest : public WindowFixture
{
protected:
    QAction *language_action(const QString &language) const
    {
        for (QAction *action : window->findChildren<QAction *>()) {
            if (action->data().toString() == language && action->isCheckable())
                return action;
        }
        return nullptr;
    }
    QList<int> selected_rows() const
    {
        QList<int> rows;
        for (const QModelIndex &index : window->table().selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// Ctrl+Right and Ctrl+Left select the newly playing row alone, as the ▶▶ and ◀◀ buttons do,
// although Ctrl is held while the row is selected.
TEST_F(WindowFinishTest, CtrlArrowsMoveTheSelectionToThePlayingRowOnly)
{
    add({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    SpreadsheetTableView &table = window->table();
    table.setFocus();
    window->playback().play_row(0);
    table.selectionModel()->select(QItemSelection(table.model()->index(2, 0), table.model()->index(3, 0)),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const struct
    {
        Qt::Key key;
        int row;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}};
    for (const auto &step : steps) {
        QTest::keyClick(&table, step.key, Qt::ControlModifier);
        EXPECT_EQ(window->playback().current_row(), step.row);
        EXPECT_EQ(selected_rows(), QList<int>{step.row});
    }
    window->playback().stop_playback();
}

// F11 lays full screen over the window's state: a maximised window comes back maximised.
TEST_F(WindowFinishTest, LeavingFullScreenRestoresTheMaximisedWindow)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        if (maximised)
            window->showMaximized();
        else
            window->showNormal();
        QTest::keyClick(window.get(), Qt::Key_F11);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen(); }, 1000));
        QTest::keyClick(window.get(), Qt::Key_F11);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }, 1000));
        EXPECT_EQ(window->isMaximized(), maximised);
    }
}

// Qt's standard buttons follow the display language, at start and on a switch.
TEST_F(WindowFinishTest, QtsOwnButtonsFollowTheLanguage)
{
    const auto texts = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
        return QStringList{box.button(QDialogButtonBox::Cancel)->text(),
                           box.button(QDialogButtonBox::Yes)->text(),
                           box.button(QDialogButtonBox::No)->text()};
    };
    EXPECT_EQ(texts(), (QStringList{u"Cancel"_s, u"&Yes"_s, u"&No"_s}));
    language_action(u"ja"_s)->trigger();
    EXPECT_EQ(texts(), (QStringList{u"キャンセル"_s, u"はい(&Y)"_s, u"いいえ(&N)"_s}));
    language_action(u"en"_s)->trigger();
    EXPECT_EQ(texts(), (QStringList{u"Cancel"_s, u"&Yes"_s, u"&No"_s}));

    // A window that starts in Japanese has them at once.
    settings.setValue(u"ui/language"_s, u"ja"_s);
    window.reset();
    window = std::make_unique<MainWindow>(&settings);
    EXPECT_EQ(texts().first(), u"キャンセル");
}

// What a screen reader hears, read through Qt's accessibility interface, in both languages.
TEST_F(WindowFinishTest, EveryControlHasASpokenName)
{
    const PlaybackWidgets &w = window->playback().widgets();
    const struct
    {
        QWidget *widget;
        const char *english, *japanese;
    } cases[] = {
        {w.previous_button, "Previous", "前の曲"},
        {w.play_button, "Play", "再生"},
        {w.stop_button, "Stop", "停止"},
        {w.next_button, "Next", "次の曲"},
        {w.seek_slider, "Seek", "シーク"},
        {w.volume_slider, "Volume", "音量"},
        {w.play_order_combo, "Play Order", "再生順"},
        {w.repeat_combo, "Repeat", "リピート"},
        {w.output_mode_combo, "Audio Output Mode", "音声出力モード"},
        {w.device_combo, "Audio Output Device", "音声出力デバイス"},
        {&window->table(), "Tracks", "曲一覧"},
        {&window->playlist_list(), "Playlists", "プレイリスト"},
    };
    for (const char *language : {"en", "ja"}) {
        language_action(QString::fromLatin1(language))->trigger();
        for (const auto &c : cases) {
            const QString expected =
                QString::fromUtf8(language == std::string("en") ? c.english : c.japanese);
            QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(c.widget);
            ASSERT_TRUE(spoken) << c.english;
            if (spoken->role() == QAccessible::ComboBox) {
                // A combo box is heard by its label (the "labelled by" relation; on Linux its name
                // is the current item), which also leads the keyboard to it.
                QStringList labels;
                for (const auto &[label, relation] : spoken->relations(QAccessible::Label))
                    labels << label->text(QAccessible::Name);
                EXPECT_EQ(labels.value(0), expected) << language; // its own label first, then its group's
                EXPECT_EQ(c.widget->accessibleName(), expected) << language;
            } else {
                EXPECT_EQ(spoken->text(QAccessible::Name), expected) << language;
            }
        }
    }
    // The glyph-only buttons also tell the eye what they do.
    for (QPushButton *button : {w.previous_button, w.play_button, w.stop_button, w.next_button})
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->accessibleName().toStdString();

    // The play button says what pressing it does.
    language_action(u"en"_s)->trigger();
    add({"a.mp3"});
    window->playback().play_row(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.play_button->accessibleName() == u"Pause"; }, 5000));
    window->playback().stop_playback();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.play_button)->text(QAccessible::Name), u"Play");
}

// Alt and the marked letter open a menu in both languages; every key that runs a menu command is
// shown beside it in the menu.
TEST_F(WindowFinishTest, MenusHaveAccessKeysAndShowTheirShortcuts)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QMenu *file = window->menuBar()->actions().first()->menu();
    for (const auto &[language, title] : {std::pair{"en", u"&File"_s}, std::pair{"ja", u"ファイル(&F)"_s}}) {
        language_action(QString::fromLatin1(language))->trigger();
        EXPECT_EQ(file->title(), title);
        QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 1000)) << language;
        file->hide();
    }
    language_action(u"en"_s)->trigger();
    const std::pair<QKeySequence, QString> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), u"Add Folder…"_s},
        {QKeySequence(Qt::CTRL | Qt::Key_Left), u"Previous Track"_s},
        {QKeySequence(Qt::CTRL | Qt::Key_Right), u"Next Track"_s},
        {QKeySequence(Qt::Key_F11), u"Full Screen"_s},
    };
    QHash<QKeySequence, QString> shown;
    for (QAction *top : window->menuBar()->actions()) {
        for (QAction *item : top->menu()->actions()) {
            for (const QKeySequence &key : item->shortcuts())
                shown.insert(key, item->text());
        }
    }
    for (const auto &[key, text] : keys)
        EXPECT_TRUE(shown.value(key).startsWith(text))
            << key.toString().toStdString() << " shows " << shown.value(key).toStdString();
    // No key of the window works unseen beside the menus.
    for (QShortcut *shortcut : window->findChildren<QShortcut *>())
        EXPECT_FALSE(shown.contains(shortcut->key())) << shortcut->key().toString().toStdString();
}

// On a screen smaller than the designed sizes every window and dialog opens inside the available
// area, its frame included, and can still be made smaller than the screen.
TEST_F(WindowFinishTest, WindowsAndDialogsOpenInsideASmallScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(available.width(), 1420); // the test screen is smaller than the designed window
    ScriptedDialogs scripted;
    TagColumnSettingsDialog tag_settings(normalize_tag_columns(Json::parse(R"(["title", "artist"])")),
                                         scripted);
    auto track = std::make_shared<Track>(from_path(files.copy(u"media/plain.flac"_s, u"song.flac"_s)));
    SyncedLyricsEditor lyrics(track, scripted);
    const std::pair<QWidget *, const char *> windows[] = {
        {window.get(), "main window"}, {&tag_settings, "Tag Settings"}, {&lyrics, "lyrics editor"}};
    for (const auto &[shown, name] : windows) {
        SCOPED_TRACE(name);
        shown->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        EXPECT_TRUE(available.contains(shown->frameGeometry()))
            << shown->frameGeometry().width() << "x" << shown->frameGeometry().height();
        EXPECT_LT(shown->minimumHeight(), available.height());
        EXPECT_LT(shown->minimumWidth(), available.width());
        shown->hide();
    }
    // The main window uses the screen it has.
    EXPECT_GT(window->width(), available.width() * 9 / 10);
    EXPECT_GT(window->height(), available.height() * 8 / 10);
}

// The output note at the foot of Now Playing is seen whole, without scrolling the panel, at the
// window's designed size (where nothing in the panel scrolls) and at 980 × 640, in both languages, for the
// shared note and for the longest exclusive one. A note longer than its lines ends in "…", and then its
// tooltip and what a screen reader hears are the whole text.
TEST_F(WindowFinishTest, TheOutputNoteIsSeenWithoutScrollingThePanel)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto *scroll = window->findChild<QScrollArea *>(u"nowPlayingScroll"_s);
    ASSERT_TRUE(scroll);
    QLabel *note = window->playback().widgets().output_note_label;
    const QString exclusive = u"ALSA Exclusive • FLAC 192 kHz / 24-bit → S32_LE 192 kHz, 2 ch • "
                              u"No sample-rate conversion • Volume fixed at 100%"_s;
    for (const char *language : {"en", "ja"}) {
        window->change_language(QString::fromLatin1(language), false, false);
        // The shared note as a device with a real rate gives it (the test machine may have none).
        const QString shared_here = output_text::shared_mode_note() + u" • 48 kHz • 2 ch"_s;
        // The designed size, and the smallest the window is made.
        for (const QSize size : {QSize(1420, 840), QSize(980, 640)}) {
            for (const QString &text : {shared_here, exclusive}) {
                SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()) + " " +
                             text.left(12).toStdString());
                note->setText(text);
                window->resize(size);
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents(); // layouts that follow a wrap settle over a few passes
                ASSERT_EQ(window->size(), size);
                // Nothing scrolls at the designed size; at the smallest the rest of the panel may,
                // but the note is seen whole without it.
                if (size == QSize(1420, 840)) {
                    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the panel scrolls";
                }
                scroll->verticalScrollBar()->setValue(0);
                QCoreApplication::processEvents();
                const QRect where(note->mapTo(window.get(), QPoint(0, 0)), note->size());
                EXPECT_TRUE(window->rect().contains(where));
                EXPECT_EQ(note->visibleRegion(), QRegion(note->rect()))
                    << where.y() << "+" << where.height() << " in " << window->height();
                EXPECT_GE(note->height(), note->heightForWidth(note->width()));
                QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(note);
                ASSERT_TRUE(spoken);
                EXPECT_EQ(spoken->text(QAccessible::Name), text);
                auto *elided = qobject_cast<ElidedLabel *>(note);
                ASSERT_TRUE(elided);
                const QString shown = elided->shown_lines().join(u' ');
                if (elided->is_elided()) {
                    EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
                    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), note->mapToGlobal(QPoint(2, 2)));
                    QCoreApplication::sendEvent(note, &help);
                    EXPECT_EQ(QToolTip::text(), text);
                    QToolTip::hideText();
                } else {
                    EXPECT_EQ(QString(shown).remove(u' '), QString(text).remove(u' '));
                }
            }
        }
    }
    // The shared note is short enough to be read whole at the designed size.
    window->change_language(u"en"_s, false, false);
    note->setText(output_text::shared_mode_note() + u" • 44.1 kHz • 2 ch"_s);
    window->resize(1420, 840);
    QCoreApplication::processEvents();
    EXPECT_FALSE(qobject_cast<ElidedLabel *>(note)->is_elided());
}

// Relative luminance and contrast as readability guidelines define them.
double luminance(const QColor &colour)
{
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every popup as it is drawn: an opaque background (a see-through popup shows black or whatever
// lies below it) and text that stands out from it, in every theme.
TEST_F(WindowFinishTest, PopupsAreReadableInEveryTheme)
{
    window->show();
    for (const char *theme : {"dark", "white", "blue", "pink", "yellow"}) {
        window->apply_theme(QString::fromLatin1(theme), false, false);
        GenreCompletionLineEdit genre;
        genre.set_suggestions({u"Techno"_s, u"Tech House"_s, u"Trance"_s});
        QComboBox combo;
        combo.addItems({u"Continuous"_s, u"Shuffle"_s});
        QMenu menu;
        menu.addAction(u"Add Folder…"_s);
        menu.addAction(u"Exit"_s);
        const std::pair<const char *, std::function<QWidget *()>> popups[] = {
            {"genre suggestions",
             [&]() -> QWidget * {
                 genre.show();
                 genre.show_all_completions();
                 return genre.completer()->popup();
             }},
            {"combo box list",
             [&]() -> QWidget * {
                 combo.show();
                 combo.showPopup();
                 return combo.view();
             }},
            {"menu",
             [&]() -> QWidget * {
                 menu.popup(QPoint(20, 20));
                 return &menu;
             }},
        };
        for (const auto &[name, open] : popups) {
            SCOPED_TRACE(std::string(theme) + " " + name);
            QWidget *popup = open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
            const QImage image = popup->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QHash<QRgb, int> counts;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ++counts[image.pixel(x, y)];
            QRgb background = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(background))
                    background = it.key();
            EXPECT_GE(qAlpha(background), 230) << "the popup is see-through";
            double best = 1;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                best = std::max(best, contrast(QColor(background), QColor(it.key())));
            EXPECT_GE(best, 4.5) << "no text stands out from " << QColor(background).name().toStdString();
            popup->hide();
        }
    }
}

} // namespace
