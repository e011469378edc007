// The About dialog's five clicks, the background canvas and installing, migrating and removing the
// user's background image.
#include "core/settings_keys.h"
#include "support/fixtures.h"
#include "ui/scripted_dialogs.h"
#include "ui/window/about_dialog.h"
#include "ui/window/background_canvas.h"
#include "ui/window/background_image_options.h"
#include "ui/window/five_click_label.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <system_error>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// A 1 × 1 GIF: a real image whose extension the background options refuse.
const QByteArray TINY_GIF =
    QByteArray::fromHex("47494638396101000100800000ff000000000021f90401000000002c00000000"
                        "010001000002024401003b");

// Creates any missing parent folders and saves a solid-colour image in the format implied by the
// extension; EXPECT rather than ASSERT lets the test go on, and the path is returned for chaining.
QString write_image(const QString &path, const QColor &colour, QSize size = {40, 30})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

QStringList file_names(const QString &folder)
{
    // Only files, hidden ones included, sorted by name; directories are left out, so the folder
    // made at 904 does not show up in these lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The colour a canvas pixel should have: the image (or nothing) at the theme's opacity over the
// canvas colour, then the smoke over both.
QColor expected_pixel(const QString &theme, const std::optional<QColor> &image)
{
    // A premultiplied 1×1 image composed in the same layer order as the canvas: canvas colour,
    // then the image at the theme's opacity, then smoke at full opacity.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    const BackgroundPaint paint = background_paint_values(theme);
    pixel.fill(paint.canvas);
    QPainter painter(&pixel);
    if (image) {
        painter.setOpacity(paint.image_opacity);
        painter.fillRect(0, 0, 1, 1, *image);
        // Opacity is reset so the smoke layer is painted fully, as the canvas paints it.
        painter.setOpacity(1.0);
    }
    painter.fillRect(0, 0, 1, 1, paint.smoke);
    painter.end();
    return pixel.pixelColor(0, 0);
}

bool near(const QColor &a, const QColor &b)
{
    // Allows 3 steps per channel for rounding differences between this compose and the widget's
    // painting; alpha is not compared.
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

TEST(FiveClickLabelTest, EveryFifthLeftReleaseActivates)
{
    AboutDialog dialog(u"1.0.0"_s);
    QSignalSpy secret(&dialog, &AboutDialog::secretActivated);
    FiveClickLabel *label = dialog.product_label();
    EXPECT_EQ(label->text(), u"Vellora");
    EXPECT_EQ(label->objectName(), u"titleLabel");

    // Five right clicks come first and must leave the count where it was, so the next four left
    // clicks are still one short.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(label, Qt::RightButton);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(secret.size(), 0); // right clicks never count
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(secret.size(), 1);
    // The count returns to 0 after activating, so another five left clicks fire a second time.
    EXPECT_EQ(label->click_count(), 0);
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(secret.size(), 2);

    // The count belongs to one dialog: four clicks here and four on a new one open nothing.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(label, Qt::LeftButton);
    // A new dialog starts its own count at zero, and the four clicks left on the first dialog do
    // not carry over.
    AboutDialog again(u"1.0.0"_s);
    QSignalSpy secret_again(&again, &AboutDialog::secretActivated);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(again.product_label(), Qt::LeftButton);
    EXPECT_EQ(secret_again.size(), 0);
}

TEST(AboutDialogTest, ShowsVersionAndCloses)
{
    AboutDialog dialog(u"1.0.0"_s);
    EXPECT_EQ(dialog.windowTitle(), u"About Vellora");
    EXPECT_EQ(dialog.minimumWidth(), 460);
    QStringList texts;
    // Texts from every label are joined with newlines, so the version and edition strings must sit
    // in consecutive labels in this order.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
#if defined(Q_OS_LINUX) && defined(Q_PROCESSOR_X86_64)
    // The edition this build is, not the Windows package's.
    EXPECT_TRUE(texts.join(u'\n').contains(u"Version 1.0.0\nLinux x64 Edition\n"_s))
#else
    EXPECT_TRUE(texts.join(u'\n').contains(u"Version 1.0.0\n"_s))
#endif
        << texts.join(u'|').toStdString();
    dialog.show();
    // findChild returns the first push button found; the dialog is expected to have exactly one,
    // Close.
    auto *close = dialog.findChild<QPushButton *>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), u"Close");
    close->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(BackgroundCanvasTest, CoversTheCanvasCentredWithoutBars)
{
    // A wide image in a tall canvas is scaled to the canvas height and cropped equally on both sides.
    EXPECT_EQ(BackgroundCanvas::cover_rect({400, 100}, {100, 200}), QRect(-350, 0, 800, 200));
    // A tall image in a wide canvas: scaled to the width, cropped above and below (odd overflow rounds down).
    EXPECT_EQ(BackgroundCanvas::cover_rect({100, 301}, {200, 300}), QRect(0, -151, 200, 602));
    // 50×50 into 200×100: scale max(200/50, 100/50) = 4 gives 200×200, and y = (100 − 200) / 2 =
    // −50; the first case likewise scales by max(100/400, 200/100) = 2 to 800×200 with x = (100 −
    // 800) / 2 = −350.
    EXPECT_EQ(BackgroundCanvas::cover_rect({50, 50}, {200, 100}), QRect(0, -50, 200, 200));

    QTemporaryDir dir;
    // Left half red, right half blue: the visible middle shows both, split at the canvas centre.
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 200; x < 400; ++x)
            image.setPixelColor(x, y, Qt::blue);
    const QString path = dir.filePath(u"wide.png"_s);
    ASSERT_TRUE(image.save(path));

    BackgroundCanvas canvas;
    canvas.resize(100, 200);
    canvas.set_theme(u"white"_s);
    const QImage plain = canvas.grab().toImage();
    // Without an image the canvas shows only the theme's canvas colour under the smoke.
    EXPECT_TRUE(near(plain.pixelColor(50, 100), expected_pixel(u"white"_s, std::nullopt)));

    EXPECT_TRUE(canvas.set_background_image(path));
    EXPECT_EQ(canvas.image_path(), path);
    const QImage painted = canvas.grab().toImage();
    // The 400-wide image drawn 800 wide from x = −350 shows source columns 175 to 225 across the
    // canvas, with the red/blue border at source 200, that is canvas x 50: so x 5 and 45 are red,
    // and x 55 and 95 blue.
    EXPECT_TRUE(near(painted.pixelColor(5, 5), expected_pixel(u"white"_s, QColor(Qt::red))));
    EXPECT_TRUE(near(painted.pixelColor(45, 195), expected_pixel(u"white"_s, QColor(Qt::red))));
    EXPECT_TRUE(near(painted.pixelColor(55, 5), expected_pixel(u"white"_s, QColor(Qt::blue))));
    EXPECT_TRUE(near(painted.pixelColor(95, 195), expected_pixel(u"white"_s, QColor(Qt::blue))));

    // A path that does not load clears image and path; so does an empty one.
    write_bytes(dir.filePath(u"broken.png"_s), "not an image");
    // A failed load clears both the image and the path rather than keeping the earlier picture.
    EXPECT_FALSE(canvas.set_background_image(dir.filePath(u"broken.png"_s)));
    EXPECT_FALSE(canvas.has_background_image());
    EXPECT_TRUE(canvas.image_path().isEmpty());
    EXPECT_TRUE(near(canvas.grab().toImage().pixelColor(5, 5), expected_pixel(u"white"_s, std::nullopt)));
}

class BackgroundOptionsTest : public ::testing::Test
{
protected:
    BackgroundImageOptions options()
    {
        // Each call builds a new BackgroundImageOptions over the fixture's settings, canvas,
        // dialogs and folders, so state between calls lives only there and on disk; the status
        // callback collects messages in statuses.
        return BackgroundImageOptions(settings, canvas, dialogs, data, {legacy},
                                      [this](const QString &text, int) { statuses << text; });
    }
    QString stored() const { return settings.value(u"appearance/background_image"_s).toString(); }

    QTemporaryDir dir;
    QSettings settings{dir.filePath(u"settings.ini"_s), QSettings::IniFormat};
    // The data folder's path contains a space, so paths with spaces get covered.
    QString data = dir.filePath(u"Kestrelwood Consulting/Vellora"_s);
    QString legacy = dir.filePath(u"marrowfen/Vellora"_s);
    BackgroundCanvas canvas;
    ScriptedDialogs dialogs;
    QStringList statuses;
};

TEST_F(BackgroundOptionsTest, InstallingCopiesIntoTheDataFolderAndReplacesTheEarlierImage)
{
    const QString jpeg = write_image(dir.filePath(u"pictures/Sky.JPG"_s), Qt::darkBlue);
    // The copy is named custom_background plus the source extension in lower case: Sky.JPG becomes
    // custom_background.jpg.
    ASSERT_TRUE(options().install_background_image(jpeg, nullptr));
    const QString installed_jpeg = QDir(data).absoluteFilePath(u"custom_background.jpg"_s);
    EXPECT_EQ(file_names(data), QStringList{u"custom_background.jpg"_s});
    EXPECT_EQ(read_bytes(installed_jpeg), read_bytes(jpeg));
    // The copy keeps the source's modification time as well as its bytes.
    EXPECT_EQ(QFileInfo(installed_jpeg).lastModified(), QFileInfo(jpeg).lastModified());
    EXPECT_EQ(stored(), installed_jpeg);
    EXPECT_EQ(canvas.image_path(), installed_jpeg);
    EXPECT_EQ(statuses.takeLast(), u"Custom background image applied.");

    // Choosing the installed file itself keeps it in place.
    EXPECT_TRUE(options().install_background_image(installed_jpeg, nullptr));
    // Installing the installed file over itself neither deletes it nor leaves a second file.
    EXPECT_EQ(file_names(data), QStringList{u"custom_background.jpg"_s});
    EXPECT_EQ(read_bytes(installed_jpeg), read_bytes(jpeg));

    // A PNG after the JPEG leaves only the PNG; no temporary copy stays behind.
    const QString png = write_image(dir.filePath(u"pictures/wall.png"_s), Qt::darkGreen);
    ASSERT_TRUE(options().install_background_image(png, nullptr));
    // The earlier custom_background.jpg is removed when a file with a different extension replaces
    // it.
    EXPECT_EQ(file_names(data), QStringList{u"custom_background.png"_s});
    EXPECT_EQ(stored(), QDir(data).absoluteFilePath(u"custom_background.png"_s));

    const QString webp = write_image(dir.filePath(u"pictures/night.webp"_s), Qt::black);
    ASSERT_TRUE(options().install_background_image(webp, nullptr));
    EXPECT_EQ(file_names(data), QStringList{u"custom_background.webp"_s});
    EXPECT_TRUE(dialogs.notices.isEmpty());
}

TEST_F(BackgroundOptionsTest, RefusesWhatIsNotAnAcceptedImage)
{
    const QString png = write_image(dir.filePath(u"good.png"_s), Qt::yellow);
    ASSERT_TRUE(options().install_background_image(png, nullptr));
    const QString installed = stored();

    // The GIF is refused by its type, before any load; notes.png has an accepted extension but
    // fails to load, giving the same message as a missing file.
    QFile::copy(fixture_path(u"media/cover.gif"_s),
                dir.filePath(u"anim.gif"_s)); // a real image, refused by type
    write_bytes(dir.filePath(u"notes.png"_s), "plain text, not pixels");
    const struct
    {
        QString file;
        QString message;
    } cases[] = {
        {dir.filePath(u"anim.gif"_s), u"Background Image: Please select a JPG, PNG, BMP, or WebP image."_s},
        {dir.filePath(u"notes.png"_s),
         u"Background Image: The selected file could not be loaded as an image."_s},
        {dir.filePath(u"missing.jpg"_s),
         u"Background Image: The selected file could not be loaded as an image."_s},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(options().install_background_image(c.file, nullptr)) << c.file.toStdString();
        EXPECT_EQ(dialogs.notices.takeLast(), c.message);
        // The previous image and setting stay.
        EXPECT_EQ(stored(), installed);
        EXPECT_EQ(canvas.image_path(), installed);
        EXPECT_EQ(file_names(data), QStringList{u"custom_background.png"_s});
    }
}

TEST_F(BackgroundOptionsTest, AFailedCopyIsReportedWithTheSystemReasonAndKeepsTheImage)
{
    const QString first = write_image(dir.filePath(u"first.png"_s), Qt::red);
    ASSERT_TRUE(options().install_background_image(first, nullptr));
    // A folder where the new copy must go: moving the copy into place fails, whoever runs the test.
    ASSERT_TRUE(QDir(data).mkdir(u"custom_background.jpg"_s));
    const QString second = write_image(dir.filePath(u"second.jpg"_s), Qt::blue);
    EXPECT_FALSE(options().install_background_image(second, nullptr));
    ASSERT_EQ(dialogs.notices.size(), 1);
    // The expected reason is the system's text for EISDIR, taken from std::generic_category so
    // that it matches the local wording.
    const QString reason = QString::fromLocal8Bit(std::generic_category().message(EISDIR).c_str());
    EXPECT_EQ(dialogs.notices.last(),
              u"Background Image: The background image could not be saved.\n\n"_s + reason);
    // The failed install leaves the earlier PNG, its setting and the canvas as they were.
    EXPECT_EQ(stored(), QDir(data).absoluteFilePath(u"custom_background.png"_s));
    EXPECT_TRUE(canvas.has_background_image());
    EXPECT_EQ(file_names(data), QStringList{u"custom_background.png"_s}); // no temporary copy left
}

TEST_F(BackgroundOptionsTest, RemovingDeletesOnlyOurOwnCopy)
{
    ASSERT_TRUE(options().install_background_image(write_image(dir.filePath(u"a.png"_s), Qt::red), nullptr));
    EXPECT_TRUE(options().remove_background_image(nullptr));
    EXPECT_TRUE(file_names(data).isEmpty());
    // Removal clears the setting to an empty string instead of deleting the key.
    EXPECT_EQ(stored(), u"");
    EXPECT_FALSE(canvas.has_background_image());
    EXPECT_EQ(statuses.takeLast(), u"Custom background image removed.");

    // An image stored elsewhere is forgotten, not deleted; so is one in the data folder under another name.
    const QString outside = write_image(dir.filePath(u"elsewhere/custom_background.png"_s), Qt::blue);
    const QString foreign = write_image(QDir(data).filePath(u"holiday.png"_s), Qt::blue);
    // Each path is set as the current image and removed: the setting and the canvas clear, while
    // the file stays because it is not the data folder's custom_background copy.
    for (const QString &path : {outside, foreign}) {
        settings.setValue(u"appearance/background_image"_s, path);
        canvas.set_background_image(path);
        EXPECT_TRUE(options().remove_background_image(nullptr));
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(stored(), u"");
        EXPECT_FALSE(canvas.has_background_image());
    }
}

TEST_F(BackgroundOptionsTest, TheOptionsBoxOffersRemovalOnlyWithAnImage)
{
    const QString png = write_image(dir.filePath(u"pick.png"_s), Qt::green);
    // The saved image folder points to a folder that does not exist.
    settings.setValue(u"folders/image"_s, dir.filePath(u"gone"_s)); // a vanished folder is not offered
    // Choice 0 is "Choose / Replace"; the file dialog then returns png.
    dialogs.choices.enqueue(0);
    dialogs.open_files.enqueue({png});
    options().show_background_image_options(nullptr);
    // With no current image, only the choose option is offered.
    EXPECT_EQ(dialogs.choice_labels.last(), QStringList{u"Choose / Replace Image…"_s});
    EXPECT_EQ(dialogs.notices.takeFirst(), u"Background Image: Choose a background image for Vellora.\nThe "
                                           u"image will keep its aspect ratio and a "
                                           "smoke overlay will preserve text readability.");
    // The vanished folder is not passed to the file dialog.
    EXPECT_NE(dialogs.folders.last(), dir.filePath(u"gone"_s));
    EXPECT_TRUE(canvas.has_background_image());
    // After a pick, the folder setting holds the chosen image's folder.
    EXPECT_EQ(settings.value(u"folders/image"_s).toString(), dir.path()); // the next dialog opens here

    dialogs.choices.enqueue(-1); // Cancel changes nothing
    options().show_background_image_options(nullptr);
    EXPECT_EQ(dialogs.choice_labels.last(),
              (QStringList{u"Choose / Replace Image…"_s, u"Remove Current Image"_s}));
    EXPECT_TRUE(canvas.has_background_image());
    // Choice 1, "Remove Current Image", clears the canvas without a file dialog.
    dialogs.choices.enqueue(1);
    options().show_background_image_options(nullptr);
    EXPECT_FALSE(canvas.has_background_image());
    EXPECT_EQ(dialogs.folders.size(), 1); // only the first choice opened a file dialog
}

TEST_F(BackgroundOptionsTest, MigratesOnlyImagesOfLegacyFolders)
{
    const QString old = write_image(legacy + u"/Beach.PNG"_s, Qt::cyan);
    const QString target = QDir(data).absoluteFilePath(u"Beach.PNG"_s);
    // A file in the legacy folder is copied under its own name, Beach.PNG unchanged, and the
    // setting is rewritten to the copy.
    EXPECT_EQ(options().migrate_saved_background_image(old), target);
    EXPECT_EQ(read_bytes(target), read_bytes(old));
    EXPECT_TRUE(QFileInfo::exists(old)); // the legacy file stays
    EXPECT_EQ(stored(), target);
    EXPECT_EQ(file_names(data), QStringList{u"Beach.PNG"_s});

    settings.remove(u"appearance/background_image"_s);
    const QString elsewhere = write_image(dir.filePath(u"pictures/x.png"_s), Qt::cyan);
    // An empty path, a path outside the legacy folders, a missing legacy file and an already
    // migrated path each come back unchanged, and none of them writes the setting.
    for (const QString &path : QStringList{QString(), elsewhere, legacy + u"/missing.png"_s, target})
        EXPECT_EQ(options().migrate_saved_background_image(path), path) << path.toStdString();
    EXPECT_FALSE(settings.contains(u"appearance/background_image"_s));
}

class AboutWindowTest : public WindowFixture
{
};

// The window at start-up: a legacy image is carried over and shown; one that does not load is forgotten.
TEST_F(AboutWindowTest, RestoresTheBackgroundImageAtStartUp)
{
    const QString app_data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Two levels above the app data folder, then the legacy subfolder, matching the legacy folder
    // the window migrates from.
    const QString legacy = QDir::cleanPath(app_data + u"/../../marrowfen/Vellora"_s);
    const QString old = write_image(legacy + u"/old.jpg"_s, Qt::magenta);
    settings.setValue(u"appearance/background_image"_s, old);
    {
        // Scoped so that the first window is destroyed before the stored setting is checked.
        MainWindow started(&settings);
        EXPECT_EQ(started.canvas().image_path(), QDir(app_data).absoluteFilePath(u"old.jpg"_s));
    }
    EXPECT_EQ(settings.value(u"appearance/background_image"_s).toString(),
              QDir(app_data).absoluteFilePath(u"old.jpg"_s));

    // The migrated copy is overwritten with bytes that do not load, so the next start-up must drop
    // it.
    write_bytes(QDir(app_data).filePath(u"old.jpg"_s), "damaged");
    MainWindow again(&settings);
    EXPECT_FALSE(again.canvas().has_background_image());
    EXPECT_EQ(settings.value(u"appearance/background_image"_s).toString(), u"");
    EXPECT_TRUE(QFileInfo::exists(QDir(app_data).filePath(u"old.jpg"_s))); // only the setting is cleared
    // The legacy folder lies outside the temporary folders, so it is removed here.
    QDir(legacy).removeRecursively();
}

// The About action opens the dialog; five clicks there open the options over it.
TEST_F(AboutWindowTest, FiveClicksInTheAboutDialogOpenTheOptions)
{
    const QString png = write_image(files.path(u"bg.png"_s), Qt::darkRed);
    dialogs->choices.enqueue(0);
    dialogs->open_files.enqueue({png});
    bool seen = false;
    // The timer fires inside the About dialog's modal loop, which trigger() starts below; the five
    // clicks run the options with the queued choice and file over the dialog, then reject() closes
    // it so trigger() returns.
    QTimer::singleShot(0, [&] {
        auto *about = qobject_cast<AboutDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(about);
        EXPECT_EQ(about->parentWidget(), window.get());
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(about->product_label(), Qt::LeftButton);
        seen = true;
        about->reject();
    });
    QAction *about_action = nullptr;
    // The About action is found by its menu text.
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == u"About Vellora…")
            about_action = action;
    ASSERT_TRUE(about_action);
    about_action->trigger();
    EXPECT_TRUE(seen);
    // The chosen image is installed under the app data folder as custom_background.png and shown.
    EXPECT_EQ(window->canvas().image_path(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                  .absoluteFilePath(u"custom_background.png"_s));
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Custom background image applied.");
}

} // namespace
