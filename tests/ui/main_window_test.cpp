/*
 * Builds the main window over a settings file in a temporary folder and checks what it shows when
 * it opens and what it reads back from stored settings. The first test checks the title, the icon
 * and how the window's size fits the screen. The second test stores values in loose forms and
 * checks how the window normalises each one when it is built. It then closes a window so its
 * geometry is written, and checks that a second window over the same settings comes back at that
 * size.
 */
#include "core/i18n.h"
#include "ui/tagging/tag_workflow.h"
#include "ui/window/main_window.h"

#include <gtest/gtest.h>

#include <QScreen>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    // The language is global, and the second test switches it to Japanese through the stored
    // settings, so each test puts English back.
    void TearDown() override { set_language(u"en"_s); }
    QTemporaryDir dir;
    // Declared after dir, so the folder exists when the path is built and the settings are
    // destroyed before the folder is removed.
    QSettings settings{dir.filePath(u"settings.ini"_s), QSettings::IniFormat};
};

TEST_F(MainWindowTest, OpensWithTitleAndSizes)
{
    MainWindow window(&settings);
    window.show();
    EXPECT_EQ(window.windowTitle(), u"Vellora — Playback Queue");
    // Designed for 1420 × 840 with a minimum of 980 × 640; the test screen (800 × 600) is smaller,
    // so the window takes what its available area offers, frame included, and no more.
    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.frameGeometry()));
    EXPECT_LE(window.minimumWidth(), 980);
    EXPECT_LE(window.minimumHeight(), 640);
    EXPECT_LT(window.minimumHeight(), available.height());
    window.resize(200, 200);
    // Asking for 200 × 200 is clamped up to the minimum size.
    EXPECT_EQ(window.size(), window.minimumSize());
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(MainWindowTest, RestoresStoredChoicesAndSavesGeometryOnClose)
{
    settings.setValue(u"ui/language"_s, u"ja_JP"_s);
    settings.setValue(u"appearance/theme"_s, u"Blue"_s);
    settings.setValue(u"tags/auto_rename_files"_s, u"YES"_s);
    settings.setValue(u"tags/title_suffixes"_s, u"(live)"_s);
    settings.setValue(u"tags/table_columns"_s, u"[\"artist\", \"title\"]"_s);
    {
        MainWindow window(&settings);
        // The stored "ja_JP" comes back as the bare language "ja", applied globally as well as on
        // the window.
        EXPECT_EQ(current_language(), u"ja");
        EXPECT_EQ(window.language(), u"ja");
        EXPECT_EQ(window.theme(), u"blue");
        EXPECT_EQ(qApp->property("velloraTheme").toString(), u"blue");
        // The stored "YES" for automatic renaming maps to the track_title pattern.
        EXPECT_EQ(window.filename_pattern(), u"track_title");
        EXPECT_EQ(window.tag_workflow().title_suffixes(), QStringList{u"(live)"_s});
        ASSERT_EQ(window.tag_workflow().tag_columns().size(), 2u);
        EXPECT_EQ(window.tag_workflow().bulk_tag_keys(), QStringList{u"artist"_s});
        window.show();
        window.resize(1200, 700);
        window.close();
    }
    // Leaving the scope destroys the window after close, and by then the geometry is stored.
    EXPECT_FALSE(settings.value(u"window/geometry"_s).toByteArray().isEmpty());
    MainWindow reopened(&settings);
    EXPECT_EQ(reopened.size(), QSize(1200, 700));
}

} // namespace
