/*
 * POSIX versions of the native file helpers. Paths go through Qt's local 8-bit encoding, stamps
 * and the regular-file check come from stat and fstat, and reads use pread at explicit offsets.
 */
#include "core/file_ops.h"
#include "tags/platform_files.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

NativeFileName::NativeFileName(const QString &path) : native_(QFile::encodeName(path).toStdString())
{
}

NativeFileName::operator TagLib::FileName() const
{
    return native_.c_str();
}

std::optional<FileStamp> file_stamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    FileStamp stamp;
    stamp.size = info.st_size;
    // The time is kept in whole nanoseconds: 2 s and 5 ns give 2000000005.
    stamp.modified_ns = (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    // The change time moves on every write and rename; the inode tells a replacement that kept it.
    const long long changed_ns = (long long)info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
    // Multiplying the inode and XOR-ing it into the change time keeps both in one number, so a new
    // inode changes the stamp even when the times match.
    stamp.changed = changed_ns ^ (long long)((unsigned long long)info.st_ino * 0x9E3779B97F4A7C15ULL);
    return stamp;
}

NativeReadFile::NativeReadFile(const QString &path)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could refuse it.
    descriptor_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (descriptor_ >= 0 && (::fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (descriptor_ >= 0)
        size_ = info.st_size;
}

NativeReadFile::~NativeReadFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool NativeReadFile::is_open() const
{
    return descriptor_ >= 0;
}

long long NativeReadFile::read_at(long long offset, char *into, long long length) const
{
    long long done = 0;
    while (done < length) {
        // pread leaves the descriptor's position alone, so read_at can stay const. An interrupted
        // call is retried, and 0 bytes means the end of the file.
        const ssize_t got = ::pread(descriptor_, into + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

std::FILE *open_native_file(const QString &path, bool writable)
{
    return std::fopen(QFile::encodeName(path).constData(), writable ? "r+be" : "rbe");
}

int truncate_native_file(std::FILE *file, long length)
{
    // Flushing first makes buffered writes land before the length changes. When the flush fails,
    // -1 is returned with errno set by fflush.
    return std::fflush(file) != 0 ? -1 : ::ftruncate(fileno(file), off_t(length));
}

int sync_native_file(std::FILE *file)
{
    return std::fflush(file) != 0 ? -1 : ::fsync(fileno(file));
}

} // namespace vellora
