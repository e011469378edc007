#pragma once

#include "update/update_package.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace vellora::updater {

inline constexpr char PENDING_SUFFIX[] = ".vlr-update-new";
// The record of an install in progress, in the state folder beside "last_update.json": written
// before the first installed file changes and removed when the run ends, so that a run stopped
// midway (a crash, a power cut) is rolled back by the next one.
inline constexpr char JOURNAL_NAME[] = "update_in_progress.json";

// A failed update whose roll-back could not put every file back: the message says which files are
// left how, and where their previous versions are.
class IncompleteRollbackError : public UpdatePackageError
{
public:
    using UpdatePackageError::UpdatePackageError;
};

// Everything one run needs. `before_step` is called before each guarded step and file operation
// with its name ("extract", "create_backup", "backup:PATH", "replace:PATH", "remove:PATH",
// "record"); tests throw from it to check the roll-back.
struct ApplyOptions
{
    QString package;
    QString install_dir;
    QString current_version;
    qint64 wait_pid = 0;
    QString backup_root; // empty: the default backup root
    std::chrono::milliseconds wait_timeout{60'000};
    std::function<void(const QString &step)> before_step;
};

// Rolls back first an install that a crash interrupted (see JOURNAL_NAME); then verifies, waits for
// the main program, checks the free space, backs up and replaces the files, records the update and
// returns the new version. On failure everything changed is put back and UpdatePackageError is
// thrown; IncompleteRollbackError when some file could not be put back.
QString apply_update(const ApplyOptions &options);

// Removes the work folders (the extracted payload) that earlier runs cut short left in the
// temporary folder; folders of runs still going are left alone. Returns how many went.
int remove_earlier_work_folders();

// Rolls back the install the journal in the backup root's state folder names, if any. Returns a
// description of what was done (empty when there was nothing to do); throws
// IncompleteRollbackError when files could not be put back (the journal then stays for the next run).
QString recover_interrupted_update(const QString &backup_root);

void _wait_for_process(qint64 pid, std::chrono::milliseconds timeout);
QString _safe_target(const QString &root, const QString &relative);
bool is_protected_install(const QString &install_dir);
QString resolve_backup_root(const QString &requested);
void _replace_file(const QString &source, const QString &target);

// The name of the main executable an installation must hold.
QString main_executable_name();

} // namespace vellora::updater
