#pragma once

#include <QString>

#include <taglib/tiostream.h>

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

// Throws FileSystemError with the operating system's code when the file cannot be opened for
// writing right now (missing, read-only, locked by another process).
void ensure_writable(const QString &path);

// Renames a file, throwing FileSystemError with the operating system's code on failure.
void rename_file(const QString &from, const QString &to);

// True when anything (a file, a folder, a dangling link) exists at the path.
bool path_exists(const QString &path);

} // namespace vellora
