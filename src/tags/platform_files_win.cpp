/*
 * Windows versions of the native file helpers. Paths become UTF-16 with backslashes, the stamp
 * comes from the file's attribute data with its creation time as the replacement mark, and reads
 * pass explicit offsets to ReadFile.
 */
#include "core/file_ops.h"
#include "tags/platform_files.h"

#include <algorithm>

#include <io.h>
#include <windows.h>

namespace vellora {

NativeFileName::NativeFileName(const QString &path)
    : native_(QString(path).replace(u'/', u'\\').toStdWString())
{
}

NativeFileName::operator TagLib::FileName() const
{
    return native_.c_str();
}

std::optional<FileStamp> file_stamp(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Only folders are refused here, after the path is rewritten with backslashes like every path
    // in this file.
    if (!GetFileAttributesExW(QString(path).replace(u'/', u'\\').toStdWString().c_str(),
                              GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    const auto join = [](DWORD high, DWORD low) {
        return (long long)(((unsigned long long)high << 32) | low);
    };
    FileStamp stamp;
    stamp.size = join(data.nFileSizeHigh, data.nFileSizeLow);
    // FILETIME counts 100 ns units, so 3 units become 300 ns.
    stamp.modified_ns = join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime) * 100;
    // A replacement gets a creation time of its own (files keep theirs across a plain write).
    stamp.changed = join(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime);
    return stamp;
}

// The share flags let other programs write, rename or delete the file while it is held open for
// reading.
NativeReadFile::NativeReadFile(const QString &path)
    : handle_(CreateFileW(QString(path).replace(u'/', u'\\').toStdWString().c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr))
{
    // A folder cannot be opened this way; a pipe or a device is not a disk file.
    LARGE_INTEGER size;
    if (handle_ != INVALID_HANDLE_VALUE &&
        (GetFileType(handle_) != FILE_TYPE_DISK || !GetFileSizeEx(handle_, &size))) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    if (handle_ != INVALID_HANDLE_VALUE)
        size_ = size.QuadPart;
}

NativeReadFile::~NativeReadFile()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
}

bool NativeReadFile::is_open() const
{
    return handle_ != INVALID_HANDLE_VALUE;
}

long long NativeReadFile::read_at(long long offset, char *into, long long length) const
{
    long long done = 0;
    while (done < length) {
        OVERLAPPED at = {};
        // The 64-bit offset is split into two halves: 0x100000010 gives Offset 0x10 and OffsetHigh
        // 1.
        at.Offset = DWORD(offset + done);
        at.OffsetHigh = DWORD((offset + done) >> 32);
        DWORD got = 0;
        // ReadFile takes a DWORD count, so reads go in pieces of at most 1 GiB; reading 3 GiB
        // takes three calls.
        const DWORD want = DWORD(std::min<long long>(length - done, 1 << 30));
        if (!ReadFile(handle_, into + done, want, &got, &at) || got == 0)
            break;
        done += got;
    }
    return done;
}

std::FILE *open_native_file(const QString &path, bool writable)
{
    // The N mode keeps the stream's handle from being inherited by child processes.
    return _wfopen(QString(path).replace(u'/', u'\\').toStdWString().c_str(), writable ? L"r+bN" : L"rbN");
}

int truncate_native_file(std::FILE *file, long length)
{
    if (std::fflush(file) != 0)
        return -1;
    const errno_t error = _chsize_s(_fileno(file), length);
    // _chsize_s reports its error as a return value, which is copied to errno so callers can read
    // it as on POSIX.
    if (error != 0)
        errno = error;
    return error;
}

int sync_native_file(std::FILE *file)
{
    // _commit asks the system to write the file's data to disk once the C buffer has been flushed.
    return std::fflush(file) != 0 ? -1 : _commit(_fileno(file));
}

} // namespace vellora
