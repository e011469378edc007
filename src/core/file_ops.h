#pragma once

#include <QByteArray>
#include <QString>

#include <system_error>

namespace vellora {

// File-system operations that keep the operating system's error code: each throws
// FileSystemError (errno on POSIX, the Win32 error code on Windows) on failure.

// Fails when the file cannot be opened for writing right now (missing, read-only, locked).
void ensure_writable(const QString &path);

// Renames a file; the destination must not exist.
void rename_file(const QString &from, const QString &to);

// Moves a file over its destination in one step, replacing what is there.
void replace_file(const QString &from, const QString &to);

// True when anything (a file, a folder, a dangling link) exists at the path.
bool path_exists(const QString &path);

// The calling thread's last operating-system error (errno, or GetLastError on Windows).
std::error_code last_os_error();

// True for the operating system's own codes of a file held by another program: on Windows access
// denied, sharing violation and lock violation; elsewhere the permission and busy errnos.
bool is_os_lock_code(const std::error_code &code);

// Reads a whole file.
QByteArray read_file_bytes(const QString &path);

// Writes `bytes` to "{path}.tmp" beside the destination and moves it over the destination.
void write_file_atomically(const QString &path, const QByteArray &bytes);

} // namespace vellora
