#pragma once

#include <QString>

#include <taglib/tiostream.h>

#include <cstdio>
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

// The C library's file functions with native names, for the checked stream. Each returns what the
// C library returns (null or non-zero on failure, with errno set).
std::FILE *open_native_file(const QString &path, bool writable);
int truncate_native_file(std::FILE *file, long length);
// Writes the C library's buffer and asks the system to put the file's data on the disk.
int sync_native_file(std::FILE *file);

} // namespace vellora
