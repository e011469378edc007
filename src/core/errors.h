#pragma once

#include <QString>

#include <stdexcept>
#include <system_error>

namespace vellora {

// A failure with a message ready to show the user (already in the current language).
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Tags cannot be read, written or are refused by the container.
class TagError : public UserError
{
public:
    using UserError::UserError;
};

// A file-system failure that keeps the operating system's error code (errno on POSIX, the Win32
// error code on Windows) so callers can tell a locked file from other failures.
class FileSystemError : public std::system_error
{
public:
    FileSystemError(std::error_code code, const QString &path)
        : std::system_error(code, code.message()), path_(path)
    {
    }
    const QString &path() const { return path_; }
    QString message() const { return QString::fromLocal8Bit(code().message().c_str()); }

private:
    QString path_;
};

// The user-ready text of any exception the data layers throw.
QString error_message(const std::exception &error);

} // namespace vellora
