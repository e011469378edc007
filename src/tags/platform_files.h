#pragma once

#include <QString>

#include <taglib/tiostream.h>

#include <cstdio>
#include <optional>
#include <string>

namespace vellora {

// A path in the form TagLib opens: UTF-16 on Windows, the local 8-bit encoding elsewhere.
class NativeFileName
{
public:
    explicit NativeFileName(const QString &path);
    operator TagLib::FileName() const;

private:
#ifdef _WIN32
    std::wstring native_;
#else
    std::string native_;
#endif
};

// A regular file opened for reading at given offsets. Anything else (a folder, a FIFO, a device)
// is refused without blocking, and so is a path that cannot be opened.
class NativeReadFile
{
public:
    explicit NativeReadFile(const QString &path);
    ~NativeReadFile();
    NativeReadFile(const NativeReadFile &) = delete;
    NativeReadFile &operator=(const NativeReadFile &) = delete;

    bool is_open() const;
    // The size when the file was opened.
    long long size() const { return size_; }
    // Reads up to `length` bytes at `offset` into `into`; returns how many were read (fewer only at
    // the end of the file or on a read error).
    long long read_at(long long offset, char *into, long long length) const;

private:
#ifdef _WIN32
    void *handle_;
#else
    int descriptor_ = -1;
#endif
    long long size_ = 0;
};

// What tells one version of a file from another without reading it: its size, its modification
// time at the file system's full resolution, and a mark that moves whenever the file is replaced
// or its metadata is written (the inode and change time here, the creation time on Windows), so
// that a file written back with its old size and old modification time still looks different.
struct FileStamp
{
    long long size = 0;
    long long modified_ns = 0;
    long long changed = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of a regular file (one system call, links followed); nothing when there is no regular
// file at the path.
std::optional<FileStamp> file_stamp(const QString &path);

// The C library's file functions with native names, for the checked stream. Each returns what the
// C library returns (null or non-zero on failure, with errno set).
std::FILE *open_native_file(const QString &path, bool writable);
int truncate_native_file(std::FILE *file, long length);
// Writes the C library's buffer and asks the system to put the file's data on the disk.
int sync_native_file(std::FILE *file);

} // namespace vellora
