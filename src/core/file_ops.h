#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <system_error>
#include <vector>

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

// True for a regular file, links followed; false for folders, FIFOs, devices and missing paths.
// Opening anything else as a file may block (a FIFO without a writer) or never end (a device).
bool is_regular_file(const QString &path);

// Why the path cannot be reached for reading (a name too long for the system, a folder that cannot
// be entered, nothing there), or no error.
std::error_code access_error(const QString &path);

// The entries of a folder whose names are not valid in the system's encoding (bytes that are not
// UTF-8 on POSIX; never on Windows, whose names are UTF-16), shown with replacement characters.
// Qt's folder listings pass over such entries without a word.
struct UndecodableEntry
{
    QString name;
    bool is_folder = false;
};
std::vector<UndecodableEntry> undecodable_names(const QString &folder);

// Marks a working copy as in use for as long as it lives, so that a clean-up in this or another
// process leaves it alone (an advisory lock on POSIX, an open handle on Windows).
class WorkingCopyHold
{
public:
    WorkingCopyHold() = default;
    explicit WorkingCopyHold(const QString &path) { hold(path); }
    ~WorkingCopyHold() { release(); }
    WorkingCopyHold(const WorkingCopyHold &) = delete;
    WorkingCopyHold &operator=(const WorkingCopyHold &) = delete;

    void hold(const QString &path);
    // Takes over an open handle (a descriptor on POSIX) of the copy that already holds it.
    void adopt(std::intptr_t handle);
    void release();

private:
    std::intptr_t handle_ = -1;
};

// A new file beside `original`, in the same folder and so on the same volume, holding a copy of its
// content and its permissions (and owner, where the system allows): the working copy of a change
// that must reach the original whole or not at all. The copy is cheap where the file system can
// share the blocks. Returns its path; throws FileSystemError (nothing is left behind then).
// With `hold`, the copy is held as in use from the moment it exists (see WorkingCopyHold).
QString create_sibling_copy(const QString &original, WorkingCopyHold *hold = nullptr);

// Removes the working copies that saves cut short (a crash, a kill, a power cut) left in `folder`;
// copies a running save holds stay. Each folder is looked at once per run of the program, before
// the first write into it. Failures to remove are passed over: the next run tries again.
void remove_stale_working_copies(const QString &folder);

// Removes one working copy when no save holds it; true when it was removed.
bool remove_unheld_working_copy(const QString &path);

// Moves `replacement` over `target` in one step and makes the change durable. On Windows the target
// keeps its identity, attributes and security; a failure leaves the target as it was.
void replace_with_copy(const QString &replacement, const QString &target);

// The calling thread's last operating-system error (errno, or GetLastError on Windows).
std::error_code last_os_error();

// True for the operating system's own codes of a file held by another program: on Windows access
// denied, sharing violation and lock violation; elsewhere the permission and busy errnos.
bool is_os_lock_code(const std::error_code &code);
// True for the errno values of a file held by another program (permission and busy), which every
// platform's C library reports in the generic category.
bool is_errno_lock_code(int value);

// A write past the process's file-size limit (ulimit -f) then fails with the system's "File too
// large", reported like any other failed write, instead of the signal ending the program without a
// word. Called once at the start of each program.
void report_file_size_limit_as_error();

// Reads a whole file.
QByteArray read_file_bytes(const QString &path);

// Writes `bytes` to "{path}.tmp" beside the destination and moves it over the destination.
void write_file_atomically(const QString &path, const QByteArray &bytes);

} // namespace vellora
