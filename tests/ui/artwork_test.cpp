/*
 * Tests cover art on two levels. First, ArtworkDropLabel on its own: which dropped URLs it takes,
 * its placeholder and tooltip text by edit mode and language, and that dragging a picture out
 * writes the stored bytes to its export folder. Second, through the main window via WindowFixture:
 * drops and menu commands write pictures into the selected files at once, which is checked by
 * reading the files back with read_with_mutagen and comparing SHA-256 hashes from sha256_hex.
 * dialogs->notices collects every message shown, while dialogs->answers and dialogs->open_files
 * supply the replies that the confirmations and file dialogs receive.
 */
#include "core/playlist_model.h"
#include "support/fixtures.h"
#include "tags/artwork.h"
#include "ui/drop_events.h"
#include "ui/mutagen_reader.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/artwork_actions.h"
#include "ui/tagging/artwork_drop_label.h"
#include "ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// The artwork view on its own ----------------------------------------------------------------------

TEST(ArtworkDropLabelTest, AcceptsOnlyExistingLocalJpegAndPngFiles)
{
    FixtureCopies files;
    // The upper-case .PNG and the .jpeg spelling check that extensions match regardless of case
    // and that both JPEG spellings are accepted.
    const QString png = files.copy(u"media/cover.png"_s, u"A.PNG"_s);
    const QString jpeg = files.copy(u"media/back.jpg"_s, u"b.jpeg"_s);
    const QString gif = files.copy(u"media/cover.gif"_s);
    // A directory named folder.png must be refused even though its name ends in .png.
    QDir().mkpath(files.path(u"folder.png"_s));
    const struct
    {
        QList<QUrl> urls;
        QString expected;
    } cases[] = {
        {{QUrl::fromLocalFile(png)}, png},
        {{QUrl::fromLocalFile(jpeg)}, jpeg},
        {{QUrl::fromLocalFile(gif)}, {}},
        {{QUrl::fromLocalFile(files.path(u"gone.png"_s))}, {}},
        {{QUrl::fromLocalFile(files.path(u"folder.png"_s))}, {}},
        {{QUrl(u"https://example.org/cover.png"_s)}, {}},
        {{QUrl::fromLocalFile(gif), QUrl(u"https://example.org/x.png"_s), QUrl::fromLocalFile(jpeg)}, jpeg},
    };
    // The last case shows that, among several URLs, the first acceptable one wins; the GIF and the
    // remote URL before it are skipped.
    for (const auto &c : cases) {
        QMimeData data;
        data.setUrls(c.urls);
        // The first URL is streamed so that a failing case can be identified in the output.
        EXPECT_EQ(ArtworkDropLabel::image_path_from_mime(&data), c.expected)
            << c.urls.first().toString().toStdString();
    }
}

TEST(ArtworkDropLabelTest, PlaceholderAndTooltipFollowTheMode)
{
    ArtworkDropLabel label;
    // With editing off, the label refuses drops and its placeholder tells the user how to enable
    // changes.
    label.set_editing_enabled(false);
    EXPECT_FALSE(label.acceptDrops());
    EXPECT_EQ(label.text(), u"NO ARTWORK\n\nEnable Edit Mode to change artwork");
    EXPECT_EQ(label.toolTip(), u"Enable Edit Mode to change artwork.");
    label.set_editing_enabled(true);
    EXPECT_TRUE(label.acceptDrops());
    EXPECT_EQ(label.text(), u"NO ARTWORK\n\nDrop JPEG / PNG here");

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // "bytes" are the raw stored bytes and the image is the decoded preview; once a picture is
    // shown the placeholder text is cleared.
    label.show_embedded_artwork(image, "bytes", u"image/png"_s, u"a.mp3"_s);
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_EQ(label.toolTip(),
              u"Drag this artwork to a folder to extract the original image. Drop a JPEG or PNG image "
              "here to replace it.");
    set_language(u"ja"_s);
    // Language and mode change while a picture is shown: the picture stays and the tooltip
    // switches to the Japanese read-only wording.
    label.set_editing_enabled(false); // a picture stays through mode and language changes
    EXPECT_TRUE(label.has_artwork());
    EXPECT_EQ(label.toolTip(), u"この画像をフォルダーへドラッグすると元画像を無劣化で取り出せます。画像を置き"
                               u"換えるには編集モードを有効にします。");
    label.show_placeholder();
    // retranslate() re-applies the placeholder in the current language.
    label.retranslate();
    EXPECT_EQ(label.text(), u"NO ARTWORK\n\n編集モードで画像を変更");
    // Switches back to English so later tests see the English strings.
    set_language(u"en"_s);
}

TEST(ArtworkDropLabelTest, DraggingOutWritesTheUntouchedBytesUnderTheRealType)
{
    const QByteArray png = read_bytes(fixture_path(u"media/cover.png"_s));
    const QByteArray unknown = "not an image at all";
    const struct
    {
        QByteArray bytes;
        QString mime, source, exported;
    } cases[] = {
        {png, u"image/jpeg"_s, u"01_Song.mp3"_s, u"01_Song.png"_s}, // the content wins over the stored type
        {unknown, u"application/x-odd"_s, u"  .mp3"_s, u"artwork.jpg"_s},
        {unknown, u"image/webp; q=1"_s, QString(), u"artwork.webp"_s},
    };
    for (const auto &c : cases) {
        ArtworkDropLabel label;
        label.resize(220, 220);
        label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
        // The preview is always the decoded PNG while the bytes differ per case, showing that
        // export uses the stored bytes and never re-encodes the preview.
        label.show_embedded_artwork(QImage::fromData(png), c.bytes, c.mime, c.source);
        const QString target = QDir(label.export_folder()).filePath(c.exported);
        const QPoint start = label.rect().center();
        QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, start);
        // Moving past startDragDistance starts the drag; the file is expected in the export folder
        // as soon as mouseMove returns.
        QTest::mouseMove(&label, start + QPoint(QApplication::startDragDistance() + 2, 0));
        EXPECT_EQ(read_bytes(target), c.bytes) << c.exported.toStdString();
    }
}

TEST(ArtworkDropLabelTest, NoDragWithoutAPicture)
{
    ArtworkDropLabel label;
    label.resize(220, 220);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, label.rect().center());
    QTest::mouseMove(&label, label.rect().center() + QPoint(40, 0));
    // With no picture, the same gesture writes nothing, and write_export_file() returns an empty
    // path.
    EXPECT_TRUE(QDir(label.export_folder()).isEmpty());
    EXPECT_TRUE(label.write_export_file().isEmpty());
}

// The window's artwork commands ------------------------------------------------------------------

class ArtworkWindowTest : public WindowFixture
{
protected:
    // Copies each fixture under the given name, adds all copies to the playlist in one call, and
    // returns the copied paths in argument order.
    QStringList add(std::initializer_list<std::pair<const char *, const char *>> sources)
    {
        QStringList paths;
        for (const auto &[fixture, name] : sources)
            paths << files.copy(QString::fromUtf8(fixture), QString::fromUtf8(name));
        window->add_paths(paths);
        return paths;
    }
    // Replaces the selection with column 1 of each given row; clearing first makes the result
    // exactly the rows passed.
    void select_rows(std::initializer_list<int> rows)
    {
        window->table().clearSelection();
        for (const int row : rows)
            window->table().selectionModel()->select(window->model().index(row, 1),
                                                     QItemSelectionModel::Select);
    }
    // Returned as a QWidget because drop_file takes the widget to drop on.
    QWidget *label() const { return &window->artwork_label(); }
    QString status() const { return window->statusBar()->currentMessage(); }
};

TEST_F(ArtworkWindowTest, ADropInEditModeEmbedsTheUntouchedImageInEverySelectedFile)
{
    const QStringList audio = add({{"media/plain.mp3", "a.mp3"},
                                   {"media/picture.flac", "b.flac"},
                                   {"media/plain.m4a", "c.m4a"},
                                   {"media/id3.wav", "d.wav"},
                                   {"media/id3v24.mp3", "e.mp3"},
                                   {"media/plain.mp3", "f.mp3"}});
    // Row 5 (f.mp3) stays unselected, so its bytes must come through both drops unchanged.
    const QString untouched = files.path(u"f.mp3"_s);
    const QByteArray untouched_bytes = read_bytes(untouched);
    window->editing().set_enabled(true);
    select_rows({0, 1, 2, 3, 4}); // b.flac holds a cover, e.mp3 a front and a back cover
    // The second image replaces the first, so after each drop every selected file must hold
    // exactly one picture, the one just dropped.
    for (const char *image : {"media/cover.png", "media/back.jpg"}) {
        const QString image_path = files.copy(QString::fromUtf8(image));
        const QByteArray bytes = read_bytes(image_path);
        // The expected MIME type follows the fixture's extension.
        const QString mime = image_path.endsWith(u".png") ? u"image/png"_s : u"image/jpeg"_s;
        ASSERT_TRUE(drop_file(label(), image_path));
        EXPECT_EQ(status(), u"Embedded artwork in 5 tracks and saved automatically.");
        for (int k = 0; k < 5; ++k) {
            const QJsonArray pictures = read_with_mutagen(audio[k])[u"pictures"_s].toArray();
            ASSERT_EQ(pictures.size(), 1) << audio[k].toStdString();
            const QJsonObject picture = pictures[0].toObject();
            EXPECT_EQ(picture[u"sha256"_s].toString(), sha256_hex(bytes)) << audio[k].toStdString();
            EXPECT_EQ(picture[u"mime"_s].toString(), mime);
            // Picture type and description are checked only for non-M4A files.
            if (!audio[k].endsWith(u".m4a")) {
                // Picture type 3 is the front-cover type in the ID3 and FLAC picture numbering.
                EXPECT_EQ(picture[u"type"_s].toInt(), 3);
                EXPECT_EQ(picture[u"desc"_s].toString(), u"Cover");
            }
        }
    }
    EXPECT_EQ(read_bytes(untouched), untouched_bytes);
    // The picture is written straight to the files, so no row is left marked as edited.
    EXPECT_TRUE(window->model().dirty_rows().isEmpty()); // written at once, not an edit
    EXPECT_TRUE(dialogs->notices.isEmpty());
}

TEST_F(ArtworkWindowTest, NothingHappensOutsideEditMode)
{
    const QStringList audio = add({{"media/plain.mp3", "a.mp3"}});
    const QByteArray before = read_bytes(audio[0]);
    select_rows({0});
    // Outside edit mode the label does not accept drops, so drop_file reports the drop refused and
    // the file stays unchanged.
    EXPECT_FALSE(label()->acceptDrops());
    EXPECT_FALSE(drop_file(label(), files.copy(u"media/cover.png"_s)));
    EXPECT_EQ(read_bytes(audio[0]), before);
    EXPECT_TRUE(dialogs->notices.isEmpty());
}

TEST_F(ArtworkWindowTest, RefusedImagesTouchNoFile)
{
    const QStringList audio = add({{"media/plain.mp3", "a.mp3"}});
    const QByteArray before = read_bytes(audio[0]);
    window->editing().set_enabled(true);
    select_rows({0});

    write_bytes(files.path(u"notes.txt"_s), "text");
    // drop_file returns whether the view took the drop: a .txt file is refused outright.
    EXPECT_FALSE(drop_file(label(), files.path(u"notes.txt"_s))); // not an image file: the view refuses it
    write_bytes(files.path(u"broken.png"_s), "\x89PNG but nothing after");
    // broken.png passes the view's extension check and is taken, then fails to decode, which is
    // reported as a notice and leaves the audio untouched.
    EXPECT_TRUE(drop_file(label(), files.path(u"broken.png"_s)));
    EXPECT_EQ(dialogs->notices,
              QStringList{u"Artwork: The file could not be read as a JPEG or PNG image."_s});
    EXPECT_EQ(read_bytes(audio[0]), before);

    dialogs->notices.clear();
    // Both the selection and the current index are cleared, so no row can serve as the target and
    // the drop only produces the "select tracks" notice.
    window->table().clearSelection();
    window->table().setCurrentIndex(QModelIndex());
    EXPECT_TRUE(drop_file(label(), files.copy(u"media/cover.png"_s)));
    EXPECT_EQ(dialogs->notices,
              QStringList{u"Artwork: Select tracks in the playlist before dropping an image.\nUse "
                          "Ctrl+A to select every track."_s});
    EXPECT_EQ(read_bytes(audio[0]), before);
}

TEST_F(ArtworkWindowTest, FailuresAreListedAndTheOtherFilesAreStillDone)
{
    const QStringList audio = add({{"media/plain.ogg", "a.ogg"},
                                   {"media/plain.mp3", "b.mp3"},
                                   {"media/plain.flac", "c.flac"},
                                   {"media/plain.mp3", "d.mp3"}});
    // The row stays in the playlist while its file is gone, so embedding into it fails.
    QFile::remove(audio[2]); // deleted after it was added
    window->editing().set_enabled(true);
    window->table().selectAll();
    // The return value counts files that succeeded: b.mp3 and d.mp3 give 2, while a.ogg
    // (unsupported) and c.flac (missing) fail.
    EXPECT_EQ(window->artwork().apply_artwork_to_rows(files.copy(u"media/cover.png"_s), {0, 1, 2, 3}), 2);
    ASSERT_EQ(dialogs->notices.size(), 1);
    // All failures appear in a single notice, one line per file; the first line carries the dialog
    // title as a prefix.
    const QStringList lines = dialogs->notices[0].split(u'\n');
    EXPECT_EQ(lines[0],
              u"Some Artwork Could Not Be Embedded: a.ogg: Embedding artwork in .ogg is not supported.");
    // Only the file-name prefix is checked for c.flac, because the rest of the reason comes from
    // the failing file operation.
    EXPECT_TRUE(lines[1].startsWith(u"c.flac: ")) << lines[1].toStdString();
    EXPECT_EQ(read_with_mutagen(audio[1])[u"pictures"_s].toArray().size(), 1);
    EXPECT_EQ(read_with_mutagen(audio[3])[u"pictures"_s].toArray().size(), 1);
    EXPECT_EQ(status(), u"Embedded artwork in 2 tracks and saved automatically.");
}

// The chosen rows' files get the picture even when the table changes while the batch runs: the
// tracks are held by identity, not by the row numbers they had when the command began.
TEST_F(ArtworkWindowTest, EmbeddingFollowsTheChosenTracksWhenRowsGoMeanwhile)
{
    const QStringList audio =
        add({{"media/plain.mp3", "a.mp3"}, {"media/plain.mp3", "b.mp3"}, {"media/plain.mp3", "c.mp3"}});
    window->editing().set_enabled(true);
    // The zero-delay timer fires once the batch lets the event loop run, removing row 0 mid-batch;
    // all three files must still receive the picture, so the result is 3.
    QTimer::singleShot(0, window.get(), [&] { window->model().remove_rows({0}); });
    EXPECT_EQ(window->artwork().apply_artwork_to_rows(files.copy(u"media/cover.png"_s), {0, 1, 2}), 3);
    for (const QString &path : audio)
        EXPECT_EQ(read_with_mutagen(path)[u"pictures"_s].toArray().size(), 1) << path.toStdString();
    EXPECT_TRUE(dialogs->notices.isEmpty()) << dialogs->notices.join(u" | "_s).toStdString();
}

TEST_F(ArtworkWindowTest, TheMenuTakesAnyImageThroughItsFileDialog)
{
    const QStringList audio = add({{"media/plain.mp3", "a.mp3"}, {"media/plain.m4a", "b.m4a"}});
    window->editing().set_enabled(true);
    // With nothing selected the command stops at a notice before asking for a file.
    window->artwork().set_selected_artwork();
    EXPECT_EQ(dialogs->notices, QStringList{u"Artwork: Select tracks in which to embed the image."_s});

    window->table().selectAll();
    // open_files supplies the path the file dialog returns; the menu path accepts a GIF, which the
    // drop label refuses.
    dialogs->open_files.enqueue({files.copy(u"media/cover.gif"_s)});
    window->artwork().set_selected_artwork();
    EXPECT_EQ(read_with_mutagen(audio[0])[u"pictures"_s].toArray()[0].toObject()[u"mime"_s].toString(),
              u"image/gif");
    // Although a GIF was chosen, the M4A file is expected to read back with an image/jpeg picture,
    // while the MP3 keeps image/gif.
    EXPECT_EQ(read_with_mutagen(audio[1])[u"pictures"_s].toArray()[0].toObject()[u"mime"_s].toString(),
              u"image/jpeg");
}

TEST_F(ArtworkWindowTest, RemovingReportsTheFilesThatHadNone)
{
    const QStringList audio = add({{"media/picture.flac", "a.flac"},
                                   {"media/cover.m4a", "b.m4a"},
                                   {"media/plain.mp3", "c.mp3"},
                                   {"media/id3v24.mp3", "d.mp3"}});
    const QByteArray plain = read_bytes(audio[2]);
    window->editing().set_enabled(true);
    window->table().selectAll();

    // With no queued answer the confirmation counts as No: the question is recorded and nothing is
    // removed.
    window->artwork().remove_selected_artwork(); // the scripted answer is No
    EXPECT_EQ(dialogs->notices.last(), u"Remove Artwork: Remove embedded images from the selected 4 "
                                       u"tracks?\nThe music files and other tags will "
                                       "not be removed.");
    EXPECT_EQ(read_with_mutagen(audio[0])[u"pictures"_s].toArray().size(), 1);

    // Queues a Yes for the next confirmation.
    dialogs->answers.enqueue(true);
    window->artwork().remove_selected_artwork();
    // plain.mp3 had no picture: it is reported separately from the 3 removals and its bytes stay
    // identical.
    EXPECT_EQ(status(), u"Removed artwork from 3 tracks and saved automatically. 1 track had no artwork.");
    for (const QString &path : audio)
        EXPECT_TRUE(read_with_mutagen(path)[u"pictures"_s].toArray().isEmpty()) << path.toStdString();
    EXPECT_EQ(read_bytes(audio[2]), plain);
    // Only pictures go; the POPM frame keeps its value.
    EXPECT_EQ(read_with_mutagen(audio[3])[u"tags"_s].toObject()[u"POPM"_s].toString(),
              u"100"); // other tags stay
}

TEST_F(ArtworkWindowTest, ACueTrackGetsThePictureInItsImageFileOnce)
{
    // The cue sheet splits Album.flac into several tracks, so adding the folder yields more than
    // one row backed by one audio file.
    files.copy(u"formats/Album.flac"_s, u"disc/Album.flac"_s);
    files.copy(u"formats/album_utf8bom.cue"_s, u"disc/album.cue"_s);
    window->add_paths({files.path(u"disc"_s)});
    ASSERT_GT(window->model().rowCount(), 1);
    window->editing().set_enabled(true);
    window->table().selectAll();
    const QString image = files.copy(u"media/cover.png"_s);
    // Rows 0 and 1 share one file, which is written once, so the count and the status both say 1
    // track.
    EXPECT_EQ(window->artwork().apply_artwork_to_rows(image, {0, 1}), 1);
    EXPECT_EQ(status(), u"Embedded artwork in 1 track and saved automatically.");
    const QJsonArray pictures = read_with_mutagen(files.path(u"disc/Album.flac"_s))[u"pictures"_s].toArray();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0].toObject()[u"sha256"_s].toString(), sha256_hex(read_bytes(image)));
    // Every track read back through read_artwork carries exactly the dropped image bytes.
    for (const TrackPtr &track : window->model().tracks())
        EXPECT_EQ(read_artwork(track->path)->data, read_bytes(image));
}

} // namespace
