#include "core/file_ops.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace vellora {

namespace {
[[noreturn]] void throw_errno(const QString &path)
{
    throw FileSystemError(std::error_code(errno, std::generic_category()), path);
}

// Closes a descriptor when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the error a deferred write may only show here.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Copies the whole content: a shared-block clone where the file system offers one, else a copy
// inside the kernel, else through a buffer. Returns 0 or an errno.
int copy_content(int from, int to, off_t size)
{
#ifdef FICLONE
    if (::ioctl(to, FICLONE, from) == 0)
        return 0;
#endif
    off_t done = 0;
#ifdef __linux__
    while (done < size) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, std::size_t(size - done), 0);
        if (copied < 0) {
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)
                break; // not offered here: copy through a buffer
            return errno;
        }
        if (copied == 0)
            break;
        done += copied;
    }
    if (done >= size)
        return 0;
#endif
    if (::lseek(from, done, SEEK_SET) < 0 || ::lseek(to, done, SEEK_SET) < 0)
        return errno;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer.data() + written, std::size_t(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += put;
        }
    }
}

void sync_folder_of(const QString &path)
{
    // Makes a rename durable; a file system that cannot sync folders is no error.
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

std::error_code last_os_error()
{
    return {errno, std::generic_category()};
}

bool is_os_lock_code(const std::error_code &code)
{
    const bool os_code =
        code.category() == std::system_category() || code.category() == std::generic_category();
    return os_code && is_errno_lock_code(code.value());
}

void ensure_writable(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw_errno(path);
    ::close(fd);
}

void rename_file(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    // Never replace a file that appeared after the caller's check.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        throw_errno(from);
#endif
    if (::rename(source.constData(), target.constData()) != 0)
        throw_errno(from);
}

void replace_file(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw_errno(from);
}

bool path_exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

std::error_code access_error(const QString &path)
{
    if (::access(QFile::encodeName(path).constData(), R_OK) == 0)
        return {};
    return {errno, std::generic_category()};
}

std::vector<UndecodableEntry> undecodable_names(const QString &folder)
{
    std::vector<UndecodableEntry> names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(name);
        if (utf8.hasError())
            names.push_back({decoded, entry->d_type == DT_DIR});
    }
    ::closedir(dir);
    return names;
}

bool is_regular_file(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QString create_sibling_copy(const QString &original, WorkingCopyHold *hold)
{
    Descriptor from(::open(QFile::encodeName(original).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (from.get() < 0)
        throw_errno(original);
    struct stat info;
    if (::fstat(from.get(), &info) != 0)
        throw_errno(original);
    if (!S_ISREG(info.st_mode))
        throw FileSystemError(std::make_error_code(std::errc::invalid_argument), original);

    // A hidden name beside the original; a copy left by a crash is recognisable by it.
    const QFileInfo file(original);
    QString copy;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        copy = file.dir().filePath(QStringLiteral(".") + file.fileName() + QStringLiteral(".vlr-save-") +
                                   QString::number(QRandomGenerator::global()->generate64(), 36));
        fd = ::open(QFile::encodeName(copy).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || attempt > 16))
            throw_errno(copy);
        if (fd < 0)
            continue;
        // Held as in use before it holds anything, so that no clean-up takes it while it is filled.
        // Another process's clean-up may have come between the creation and the hold (it holds the
        // copy or has already removed its name): then the copy is given up and another one made.
        struct stat held;
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || held.st_nlink == 0) {
            ::close(fd);
            fd = -1;
            if (attempt > 16)
                throw FileSystemError(std::make_error_code(std::errc::resource_unavailable_try_again), copy);
        }
    }
    Descriptor to(fd);
    const auto fail = [&](int error) {
        to.close();
        ::unlink(QFile::encodeName(copy).constData());
        throw FileSystemError(std::error_code(error, std::generic_category()), copy);
    };
    if (const int error = copy_content(from.get(), to.get(), info.st_size))
        fail(error);
    // The original's permissions; its owner and group where this process may give them.
    if (::fchmod(to.get(), info.st_mode & 07777) != 0)
        fail(errno);
    if (::fchown(to.get(), info.st_uid, info.st_gid) != 0)
        (void)::fchown(to.get(), uid_t(-1), info.st_gid);
    // The hold shares this descriptor's lock, which therefore outlives the close below.
    if (hold)
        hold->adopt(::fcntl(to.get(), F_DUPFD_CLOEXEC, 0));
    if (to.close() != 0) {
        const int error = errno;
        if (hold)
            hold->release();
        ::unlink(QFile::encodeName(copy).constData());
        throw FileSystemError(std::error_code(error, std::generic_category()), copy);
    }
    return copy;
}

void WorkingCopyHold::hold(const QString &path)
{
    release();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0)
        handle_ = fd;
    else if (fd >= 0)
        ::close(fd);
}

void WorkingCopyHold::adopt(std::intptr_t handle)
{
    release();
    handle_ = handle;
}

void WorkingCopyHold::release()
{
    if (handle_ >= 0)
        ::close(int(handle_));
    handle_ = -1;
}

bool remove_unheld_working_copy(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // A save that still runs holds its copy; the lock stays taken until the name is gone.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    return ::unlink(name.constData()) == 0;
}

void replace_with_copy(const QString &replacement, const QString &target)
{
    if (::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(target).constData()) != 0)
        throw_errno(target);
    sync_folder_of(target);
}

} // namespace vellora
