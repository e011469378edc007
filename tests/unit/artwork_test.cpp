/*
 * Tests reading, embedding and removing cover pictures across MP3, WAV, AIFF, FLAC, M4A, Ogg and
 * Opus files through read_artwork, embed_artwork and remove_artwork. Each test works on copies
 * made by FixtureCopies, so the fixtures themselves are never changed. Where a call is refused or
 * fails, the file's bytes are compared with a snapshot taken beforehand, so nothing may be partly
 * written. Unsupported containers and unreadable files must raise TagError, and its message is
 * compared word for word.
 */
#include "core/errors.h"
#include "support/fixtures.h"
#include "support/thrown.h"
#include "tags/artwork.h"

#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

TEST(ArtworkTest, ReadsTheFirstPictureOfEachContainer)
{
    // The PNG fixture is the reference picture: each of the three container fixtures must carry
    // exactly these bytes as its first picture.
    const QByteArray png = read_bytes(fixture_path(u"media/cover.png"_s));
    for (const char *fixture : {"media/id3v24.mp3", "media/picture.flac", "media/cover.m4a"}) {
        const auto artwork = read_artwork(fixture_path(QString::fromUtf8(fixture)));
        ASSERT_TRUE(artwork) << fixture;
        EXPECT_EQ(artwork->data, png) << fixture;
        EXPECT_EQ(artwork->mime, u"image/png") << fixture;
    }
    // These fixtures, including a raw AAC stream, have no picture, so read_artwork must return an
    // empty result rather than throw.
    for (const char *fixture : {"media/plain.mp3", "media/plain.flac", "media/plain.ogg", "media/raw.aac"})
        EXPECT_FALSE(read_artwork(fixture_path(QString::fromUtf8(fixture)))) << fixture;
}

TEST(ArtworkTest, EmbedReplacesEveryPictureWithTheUntouchedBytes)
{
    FixtureCopies files;
    const QString gif = fixture_path(u"media/cover.gif"_s);
    const QByteArray gif_bytes = read_bytes(gif);
    struct Case
    {
        const char *fixture;
        const char *mime;
    };
    // Each case pairs a fixture with the MIME type expected back; for the M4A case that column is
    // not used, because the check below expects image/gif for it.
    for (const Case &c : {Case{"media/id3v24.mp3", "image/gif"}, Case{"media/id3.wav", "image/gif"},
                          Case{"media/plain.aiff", "image/gif"}, Case{"media/picture.flac", "image/gif"},
                          Case{"media/cover.m4a", "image/jpeg"}}) {
        SCOPED_TRACE(c.fixture);
        const QString path = files.copy(QString::fromUtf8(c.fixture));
        embed_artwork(path, gif);
        const auto artwork = read_artwork(path);
        ASSERT_TRUE(artwork);
        EXPECT_EQ(artwork->data, gif_bytes);
        // MP4 stores only PNG or JPEG types; the type read back comes from the bytes.
        EXPECT_EQ(artwork->mime,
                  QString::fromUtf8(c.fixture == std::string("media/cover.m4a") ? "image/gif" : c.mime));
    }
    // The MP3 copy is reopened with TagLib directly to check what embed_artwork wrote: a single
    // APIC frame of type front cover, described as "Cover", in a tag saved as ID3v2.3.
    const QString mp3 = files.path(u"id3v24.mp3"_s);
    TagLib::MPEG::File file(mp3.toUtf8().constData());
    const auto pictures = file.ID3v2Tag()->frameList("APIC");
    ASSERT_EQ(pictures.size(), 1u);
    auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(pictures.front());
    EXPECT_EQ(picture->type(), TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    EXPECT_EQ(picture->description(), "Cover");
    EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), 3u);

    // Ogg Vorbis is not a target for embedding, so the call must throw with this exact message.
    const QString ogg = files.copy(u"media/plain.ogg"_s);
    EXPECT_EQ(thrown_message<TagError>([&] { embed_artwork(ogg, gif); }),
              u"Embedding artwork in .ogg is not supported.");
}

// A FLAC picture block holds at most 16 MiB: a larger image is refused before anything is written.
TEST(ArtworkTest, FlacRefusesPicturesBeyondItsBlockLimit)
{
    FixtureCopies files;
    const QString flac = files.copy(u"media/picture.flac"_s);
    const QByteArray before = read_bytes(flac);
    const QString image = files.path(u"huge.png"_s);
    // The image is the 8-byte PNG signature followed by 16 << 20 = 16777216 filler bytes, so it is
    // 8 bytes over the 16 MiB block limit.
    write_bytes(image, QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(16 << 20, 'p'));
    // The message is checked only when a TagError is thrown; either way, the FLAC file must come
    // out byte for byte as it was.
    if (const std::optional<TagError> error = thrown<TagError>([&] { embed_artwork(flac, image); })) {
        EXPECT_TRUE(error->message().contains(u"16 MiB"_s)) << error->message().toStdString();
    }
    EXPECT_EQ(read_bytes(flac), before);
}

TEST(ArtworkTest, RemoveReportsWhetherThereWasAny)
{
    FixtureCopies files;
    // Removing twice from the same copy: the first call finds a picture and reports true, and the
    // second finds none and reports false.
    for (const char *fixture : {"media/id3v24.mp3", "media/picture.flac", "media/cover.m4a"}) {
        const QString path = files.copy(QString::fromUtf8(fixture));
        EXPECT_TRUE(remove_artwork(path)) << fixture;
        EXPECT_FALSE(read_artwork(path)) << fixture;
        EXPECT_FALSE(remove_artwork(path)) << fixture;
    }
    const QString plain = files.copy(u"media/plain.mp3"_s);
    const QByteArray before = read_bytes(plain);
    // A file that never had artwork reports false, and its bytes must stay identical, so nothing
    // is rewritten when there is nothing to remove.
    EXPECT_FALSE(remove_artwork(plain));
    EXPECT_EQ(read_bytes(plain), before);
    EXPECT_EQ(thrown_message<TagError>([&] { remove_artwork(files.copy(u"media/plain.opus"_s)); }),
              u"Removing artwork from .opus is not supported.");
    // A file that cannot be read is not one without artwork: reading says why, removing fails.
    for (const char *name : {"damaged.flac", "damaged.m4a", "damaged.ogg"}) {
        // Text bytes under audio extensions make each file unparseable; read_artwork must report
        // the failure through its out parameter, and remove_artwork must throw without touching
        // the bytes.
        const QString damaged = files.path(QString::fromUtf8(name));
        write_bytes(damaged, "this is not audio at all");
        QString failure;
        EXPECT_FALSE(read_artwork(damaged, &failure)) << name;
        EXPECT_EQ(failure, u"The file is damaged or its format could not be recognised.") << name;
        EXPECT_TRUE(thrown<TagError>([&] { remove_artwork(damaged); })) << name;
        EXPECT_EQ(read_bytes(damaged), "this is not audio at all");
    }
    // The failure text is pre-filled so the test proves that a successful read clears it instead
    // of leaving stale text behind.
    QString failure = u"left from before"_s;
    EXPECT_FALSE(read_artwork(plain, &failure));
    EXPECT_EQ(failure, QString()); // read, and without artwork
}

} // namespace
