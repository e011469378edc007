#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace vellora::updater {

inline constexpr char PENDING_SUFFIX[] = ".vlr-update-new";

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

// Verifies, waits for the main program, backs up and replaces the files, records the update and
// returns the new version. On failure everything changed is put back and UpdatePackageError (or
// the file system's error) is thrown.
QString apply_update(const ApplyOptions &options);

void _wait_for_process(qint64 pid, std::chrono::milliseconds timeout);
QString _safe_target(const QString &root, const QString &relative);
bool _is_protected_install(const QString &install_dir);
QString _backup_root(const QString &requested);
void _replace_file(const QString &source, const QString &target);

// The name of the main executable an installation must hold.
QString main_executable_name();

} // namespace vellora::updater
