// A tag save never damages the file: whatever the file system refuses (no room for the working
// copy, no room for the grown tags, a read-only volume), the original stays byte for byte, the
// failure says why, and nothing is left behind. Failures come from the real system: a size limit on
// this process (RLIMIT_FSIZE) and a full tmpfs.
#include "core/errors.h"
#include "core/file_ops.h"
#include "support/fixtures.h"
#include "support/thrown.h"
#include "tags/artwork.h"
#include "tags/chunk_layout.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

const char *const WRITABLE_FIXTURES[] = {"media/id3v24.mp3", "media/plain.mp3",    "media/id3.wav",
                                         "media/plain.aiff", "media/picture.flac", "media/plain.ogg",
                                         "media/plain.opus", "media/cover.m4a"};

// Lyrics long enough that the tags outgrow any padding the file has.
QString long_lyrics()
{
    return u"la "_s.repeated(20000);
}

QStringList folder_entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The outcome of one save that the file system refused.
void expect_refused_cleanly(const std::function<void()> &save, const QString &path, int expected_errno)
{
    const QByteArray before = read_bytes(path);
    const QStringList entries = folder_entries(QFileInfo(path).absolutePath());
    if (const std::optional<FileSystemError> error = thrown<FileSystemError>([&] { save(); })) {
        EXPECT_EQ(error->code().value(), expected_errno) << error->what();
        EXPECT_FALSE(error->message().isEmpty());
    }
    EXPECT_EQ(read_bytes(path), before) << "the original changed";
    EXPECT_EQ(folder_entries(QFileInfo(path).absolutePath()), entries) << "a working copy was left behind";
}

// Files this process writes may not grow beyond `bytes` while it lives; the signal such a write
// raises is ignored, so the write fails with EFBIG instead.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(SafeSaveTest, RefusedWritesLeaveTheFileAsItWas)
{
    FixtureCopies files;
    const QString image = files.path(u"big.png"_s);
    write_bytes(image, QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(200000, 'p'));
    for (const char *fixture : WRITABLE_FIXTURES) {
        SCOPED_TRACE(fixture);
        const QString path = files.copy(QString::fromUtf8(fixture));
        Track track = from_path(path);
        track.title = u"Changed"_s;
        track.set_tag_value(u"unsycedlyrics"_s, long_lyrics());
        const auto size = rlim_t(QFileInfo(path).size());
        {
            // No room even for the working copy.
            FileSizeLimit limit(size / 2);
            expect_refused_cleanly([&] { save_track_tags(track); }, path, EFBIG);
        }
        {
            // Room for the copy, not for what the save adds: the failure comes while TagLib writes.
            FileSizeLimit limit(size + 100);
            expect_refused_cleanly([&] { save_track_tags(track); }, path, EFBIG);
            if (QString::fromUtf8(fixture).contains(u"ogg") || QString::fromUtf8(fixture).contains(u"opus"))
                continue; // no pictures here
            expect_refused_cleanly([&] { embed_artwork(path, image); }, path, EFBIG);
        }
        // Without the limit the same save goes through.
        save_track_tags(track);
        EXPECT_EQ(from_path(path).title, u"Changed");
    }
}

// A tmpfs of a few hundred KiB, mounted for the test (needs the right to mount).
class SmallTmpfs
{
public:
    SmallTmpfs()
    {
        QProcess mount;
        mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=512k"_s, u"tmpfs"_s, dir.path()});
        mounted_ =
            mount.waitForFinished() && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    ~SmallTmpfs()
    {
        if (mounted_)
            QProcess::execute(u"umount"_s, {dir.path()});
    }
    bool mounted() const { return mounted_; }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Fills the volume so that about `free_bytes` stay free.
    void leave_free(qint64 free_bytes)
    {
        struct statvfs info;
        ASSERT_EQ(statvfs(QFile::encodeName(dir.path()).constData(), &info), 0);
        const qint64 available = qint64(info.f_bavail) * qint64(info.f_frsize);
        QFile filler(path(u"filler"_s));
        ASSERT_TRUE(filler.open(QIODevice::Append));
        filler.write(QByteArray(qMax<qint64>(0, available - free_bytes), '\0'));
        filler.close();
    }
    void remount_read_only() { QProcess::execute(u"mount"_s, {u"-o"_s, u"remount,ro"_s, dir.path()}); }

private:
    QTemporaryDir dir;
    bool mounted_ = false;
};

TEST(SafeSaveTest, FullDiskLeavesTheFileAsItWas)
{
    for (const char *fixture : WRITABLE_FIXTURES) {
        SCOPED_TRACE(fixture);
        for (const bool room_for_copy : {false, true}) {
            SmallTmpfs volume;
            if (!volume.mounted())
                GTEST_SKIP()
                    << "mounting a tmpfs is not allowed here; the file-size limit test covers refused writes";
            const QString path = volume.path(QFileInfo(QString::fromUtf8(fixture)).fileName());
            ASSERT_TRUE(QFile::copy(fixture_path(QString::fromUtf8(fixture)), path));
            Track track = from_path(path);
            track.set_tag_value(u"unsycedlyrics"_s, long_lyrics());
            volume.leave_free(room_for_copy ? QFileInfo(path).size() + 4096 : 0);
            expect_refused_cleanly([&] { save_track_tags(track); }, path, ENOSPC);
        }
    }
}

TEST(SafeSaveTest, SystemErrorsKeepTheirCodeAndMessage)
{
    FixtureCopies files;
    const auto code_of = [](const std::function<void()> &operation) {
        try {
            operation();
        } catch (const FileSystemError &error) {
            return error.code().value();
        }
        return 0;
    };
    const QString missing = files.path(u"gone.flac"_s);
    Track gone(missing, u"gone.flac"_s);
    EXPECT_EQ(code_of([&] { save_track_tags(gone); }), ENOENT);
    EXPECT_EQ(code_of([&] { remove_artwork(missing); }), ENOENT); // not "none"
    EXPECT_EQ(code_of([&] { embed_artwork(missing, fixture_path(u"media/cover.png"_s)); }), ENOENT);
    QDir().mkpath(files.path(u"folder.mp3"_s));
    EXPECT_EQ(code_of([&] { remove_artwork(files.path(u"folder.mp3"_s)); }), EISDIR);

    // A FIFO is refused at once instead of blocking on it.
    const QString fifo = files.path(u"pipe.mp3"_s);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Track piped = from_path(fifo); // reading does not block either
    EXPECT_EQ(piped.filename, u"pipe.mp3");
    EXPECT_THROW(save_track_tags(piped), TagError);
    EXPECT_THROW(remove_artwork(fifo), TagError);
    EXPECT_FALSE(read_artwork(fifo));

    if (geteuid() != 0) {
        const QString locked = files.copy(u"media/plain.flac"_s);
        QFile::setPermissions(locked, QFile::ReadOwner);
        Track track = from_path(locked);
        EXPECT_EQ(code_of([&] { save_track_tags(track); }), EACCES);
    }
    SmallTmpfs volume;
    if (volume.mounted()) {
        const QString path = volume.path(u"plain.flac"_s);
        ASSERT_TRUE(QFile::copy(fixture_path(u"media/plain.flac"_s), path));
        volume.remount_read_only();
        Track track = from_path(path);
        EXPECT_EQ(code_of([&] { save_track_tags(track); }), EROFS);
    }
}

TEST(SafeSaveTest, LinksPermissionsAndOwnerAreKept)
{
    FixtureCopies files;
    const QString real = files.copy(u"media/plain.flac"_s, u"music/real.flac"_s);
    ASSERT_EQ(chmod(QFile::encodeName(real).constData(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(QFile::encodeName(real).constData(), 65534, 65534), 0);
    }
    const QString link = files.path(u"link.flac"_s);
    ASSERT_TRUE(QFile::link(real, link));

    Track track = from_path(link);
    track.path = link; // written through the link as the user named it
    track.filename = u"link.flac"_s;
    track.title = u"Through the link"_s;
    save_track_tags(track);

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(from_path(real).title, u"Through the link");
    struct stat info;
    ASSERT_EQ(stat(QFile::encodeName(real).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 65534u);
    }
    EXPECT_EQ(folder_entries(files.path(u"music"_s)), QStringList{u"real.flac"_s});
}

// A file's content decides what it is: a file named for another container is refused before
// anything is written, and read for what it holds.
TEST(SafeSaveTest, MislabelledFilesAreRefusedAndReadForWhatTheyHold)
{
    FixtureCopies files;
    struct Case
    {
        const char *fixture, *as, *message;
    };
    const Case cases[] = {
        {"media/cover.m4a", "m4a.mp3", "This file holds MP4 audio, which its extension .mp3 does not name."},
        {"media/plain.mp3", "mp3.wav", "This file holds MP3 audio, which its extension .wav does not name."},
        {"media/cover.m4a", "m4a.wav", "This file holds MP4 audio, which its extension .wav does not name."},
        {"media/plain.flac", "flac.m4a",
         "This file holds FLAC audio, which its extension .m4a does not name."},
        {"media/plain.ogg", "ogg.flac",
         "This file holds Ogg Vorbis audio, which its extension .flac does not name."},
        {"media/id3.aiff", "aiff.wav", "This file holds AIFF audio, which its extension .wav does not name."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.as);
        const QString path = files.copy(QString::fromUtf8(c.fixture), QString::fromUtf8(c.as));
        const QByteArray before = read_bytes(path);
        Track track = from_path(path);
        track.title = u"Changed"_s;
        if (const std::optional<TagError> error = thrown<TagError>([&] { save_track_tags(track); })) {
            EXPECT_TRUE(error->message().startsWith(QString::fromUtf8(c.message)))
                << error->message().toStdString();
        }
        EXPECT_THROW(embed_artwork(path, fixture_path(u"media/cover.png"_s)), TagError);
        EXPECT_EQ(read_bytes(path), before);
        // Read as what it is: the real container's duration and tags.
        EXPECT_EQ(from_path(path).duration_ms,
                  from_path(fixture_path(QString::fromUtf8(c.fixture))).duration_ms);
    }
    EXPECT_EQ(from_path(files.path(u"m4a.mp3"_s)).codec, u"AAC");
    EXPECT_TRUE(read_artwork(files.path(u"m4a.mp3"_s)));

    // An empty file named .wav is not a WAVE file: refused, not "saved" with nothing written.
    const QString empty = files.path(u"empty.wav"_s);
    write_bytes(empty, {});
    Track track = from_path(empty);
    track.title = u"x"_s;
    EXPECT_EQ(thrown_message<TagError>([&] { save_track_tags(track); }),
              u"Tags cannot be read from or written to this file format.");
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

// A WAVE or AIFF file whose audio chunk claims more than the file holds (a recording cut short, a
// WAVE written to a pipe) would lose its audio for other readers once TagLib rewrote its container
// size: such a save is refused and the file stays as it was. Sound files keep a sound structure.
TEST(SafeSaveTest, WaveAndAiffWhoseAudioOutrunsTheFileAreRefused)
{
    FixtureCopies files;
    enum class Damage { None, CutShort, PipeSizes };
    struct Case
    {
        const char *fixture;
        Damage damage;
    };
    const Case cases[] = {{"media/plain.wav", Damage::CutShort}, {"media/plain.aiff", Damage::CutShort},
                          {"media/id3.wav", Damage::CutShort},   {"media/plain.wav", Damage::PipeSizes},
                          {"media/plain.wav", Damage::None},     {"media/id3.aiff", Damage::None}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " damage " + std::to_string(int(c.damage)));
        const QString path =
            files.copy(QString::fromUtf8(c.fixture),
                       u"case"_s + QFileInfo(QString::fromUtf8(c.fixture)).suffix().prepend(u'.'));
        const ChunkLayout original = read_chunk_layout(path);
        ASSERT_TRUE(original.sound());
        if (c.damage == Damage::CutShort) {
            ASSERT_TRUE(QFile::resize(path, original.audio_offset + 8 + original.audio_size / 2));
        } else if (c.damage == Damage::PipeSizes) {
            // What a writer that cannot seek back leaves: both sizes at their largest value.
            QByteArray bytes = read_bytes(path);
            bytes.replace(4, 4, QByteArray(4, '\xFF'));
            bytes.replace(original.audio_offset + 4, 4, QByteArray(4, '\xFF'));
            write_bytes(path, bytes);
        }
        const QByteArray before = read_bytes(path);
        const QStringList entries = folder_entries(files.dir.path());
        Track track = from_path(path);
        track.title = u"Changed"_s;
        if (c.damage == Damage::None) {
            save_track_tags(track);
            const ChunkLayout saved = read_chunk_layout(path);
            EXPECT_TRUE(saved.sound());
            EXPECT_EQ(saved.audio_size, original.audio_size);
            EXPECT_EQ(saved.declared_end, saved.file_size);
            EXPECT_EQ(from_path(path).title, u"Changed");
        } else {
            try {
                save_track_tags(track);
                ADD_FAILURE() << "saved";
            } catch (const TagError &error) {
                EXPECT_TRUE(
                    error.message().startsWith(u"The sizes in this file's header do not match the audio"))
                    << error.message().toStdString();
            }
            EXPECT_EQ(read_bytes(path), before);
            EXPECT_EQ(folder_entries(files.dir.path()), entries);
        }
        QFile::remove(path);
    }
}

// Copies left by saves that a kill cut short go at the next write into their folder; a copy that a
// running save holds stays.
TEST(SafeSaveTest, StaleWorkingCopiesGoAtTheNextWriteIntoTheirFolder)
{
    FixtureCopies files;
    struct Case
    {
        const char *folder;
        std::function<void(const QString &folder)> write;
    };
    const Case cases[] = {
        {"tags",
         [&](const QString &folder) {
             const QString path = files.copy(u"media/plain.flac"_s, QString::fromUtf8("tags/plain.flac"));
             Track track = from_path(path);
             track.title = u"Changed"_s;
             save_track_tags(track);
             EXPECT_EQ(QDir(folder).entryList({u"*.vlr-save-*"_s}, QDir::Files | QDir::Hidden).size(), 1);
         }},
        {"artwork",
         [&](const QString &) {
             embed_artwork(files.copy(u"media/plain.mp3"_s, u"artwork/plain.mp3"_s),
                           fixture_path(u"media/cover.png"_s));
         }},
        {"lyrics",
         [&](const QString &folder) {
             write_file_atomically(QDir(folder).filePath(u"song.lrc"_s), "[00:01.00]la");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = files.path(QString::fromUtf8(c.folder));
        QDir().mkpath(folder);
        const QString stale_own = folder + u"/.plain.flac.vlr-save-1k2j3h"_s;
        const QString stale_other = folder + u"/.other.mp3.vlr-save-9zz"_s;
        const QString held = folder + u"/.plain.flac.vlr-save-held"_s;
        for (const QString &copy : {stale_own, stale_other, held})
            write_bytes(copy, QByteArray(4096, 'c'));
        const QString unrelated = folder + u"/.plain.flac.notes"_s;
        write_bytes(unrelated, "keep");
        {
            WorkingCopyHold hold(held);
            c.write(folder);
        }
        EXPECT_FALSE(QFile::exists(stale_own));
        EXPECT_FALSE(QFile::exists(stale_other));
        EXPECT_TRUE(QFile::exists(held));
        EXPECT_TRUE(QFile::exists(unrelated));
    }
    // Without a hold the same copy is a leftover.
    EXPECT_TRUE(remove_unheld_working_copy(files.path(u"lyrics/.plain.flac.vlr-save-held"_s)));
}

} // namespace
