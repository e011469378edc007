#include "updater/installer.h"

#include "update/update_package.h"
#include "updater/platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace vellora::updater {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw UpdatePackageError(message);
}

std::filesystem::path fs_path(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Copies a file with its modification and access times; throws with the system's error text.
void copy_with_times(const QString &source, const QString &target)
{
    std::error_code error;
    std::filesystem::copy_file(fs_path(source), fs_path(target), std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error)
        fail(QString::fromLocal8Bit(error.message().c_str()) + u": "_s + target);
    const auto time = std::filesystem::last_write_time(fs_path(source), error);
    if (!error)
        std::filesystem::last_write_time(fs_path(target), time, error);
    QFile copied(target);
    if (copied.open(QIODevice::ReadWrite)) {
        copied.setFileTime(QFileInfo(source).lastRead(), QFileDevice::FileAccessTime);
        copied.close();
    }
}

QString local_iso_timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1'000'000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    QString text = local.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    if (micros != 0)
        text += u".%1"_s.arg(micros, 6, 10, QChar(u'0'));
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return text + (offset < 0 ? u'-' : u'+') + u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

void write_record(const QString &state_folder, const UpdatePackageInfo &package, const QString &backup_folder)
{
    if (!QDir().mkpath(state_folder))
        fail(u"The update record folder could not be created: "_s + state_folder);
    const Json record{{"schema", UPDATE_SCHEMA},
                      {"product", PRODUCT_ID},
                      {"architecture", ARCHITECTURE},
                      {"from_version", package.from_version.toStdString()},
                      {"to_version", package.to_version.toStdString()},
                      {"installed_at", local_iso_timestamp().toStdString()},
                      {"backup_directory", QDir::toNativeSeparators(backup_folder).toStdString()}};
    QFile file(QDir(state_folder).filePath(u"last_update.json"_s));
    const QByteArray bytes = QByteArray::fromStdString(record.dump(2, ' ', false));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(file.errorString() + u": "_s + file.fileName());
}

} // namespace

QString main_executable_name()
{
#ifdef _WIN32
    return u"Vellora.exe"_s;
#else
    return u"Vellora"_s;
#endif
}

void _wait_for_process(qint64 pid, std::chrono::milliseconds timeout)
{
    if (pid <= 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!platform::process_exists(pid))
            return;
        QThread::msleep(250);
    }
    fail(u"Vellora did not close in time. Close it and try again."_s);
}

QString _safe_target(const QString &root, const QString &relative)
{
    return contained_path(root, relative);
}

bool _is_protected_install(const QString &install_dir)
{
    const QString folder = resolve_existing_prefix(install_dir).toCaseFolded();
    for (QString root : platform::protected_roots()) {
        root = resolve_existing_prefix(root);
        while (root.endsWith(u'/') || root.endsWith(u'\\'))
            root.chop(1);
        root = root.toCaseFolded();
        if (!root.isEmpty() && (folder == root || folder.startsWith(root + u'/')))
            return true;
    }
    return false;
}

QString _backup_root(const QString &requested)
{
    if (!requested.isEmpty())
        return QFileInfo(requested).absoluteFilePath();
    return QDir(platform::local_app_data()).filePath(u"Kestrelwood Consulting/Vellora/update-backups"_s);
}

void _replace_file(const QString &source, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString pending = target + QString::fromLatin1(PENDING_SUFFIX);
    std::error_code error;
    std::filesystem::remove(fs_path(pending), error);
    copy_with_times(source, pending);
    // One rename replaces the target, so it is never seen half-written.
    std::filesystem::rename(fs_path(pending), fs_path(target), error);
    if (error)
        fail(QString::fromLocal8Bit(error.message().c_str()) + u": "_s + target);
}

QString apply_update(const ApplyOptions &options)
{
    const auto step = [&](const QString &name) {
        if (options.before_step)
            options.before_step(name);
    };
    const UpdatePackageInfo package = inspect_update_package(options.package, options.current_version);
    _wait_for_process(options.wait_pid, options.wait_timeout);

    const QString install_dir = resolve_existing_prefix(options.install_dir);
    if (!QFileInfo(QDir(install_dir).filePath(main_executable_name())).isFile())
        fail(u"%1 was not found in the selected installation."_s.arg(main_executable_name()));

    QTemporaryDir work(QDir(QDir::tempPath()).filePath(u"VelloraUpdate-XXXXXX"_s));
    if (!work.isValid())
        fail(u"The temporary update folder could not be created."_s);
    const QString payload = QDir(work.path()).filePath(u"payload"_s);
    const QString backup_root = _backup_root(options.backup_root);
    const QString backup_folder = QDir(backup_root).filePath(
        u"%1-before-%2-%3"_s.arg(options.current_version, package.to_version,
                                 QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s)));

    QStringList new_files;
    QList<std::pair<QString, QString>> backed_up; // installed path, backup copy
    try {
        step(u"extract"_s);
        extract_verified_payload(package, payload);

        step(u"create_backup"_s);
        if (QFileInfo::exists(backup_folder) || !QDir().mkpath(backup_folder))
            fail(u"The backup folder could not be created: "_s + backup_folder);

        QStringList affected;
        for (const UpdateFile &file : package.files)
            affected << file.path;
        affected += package.remove;
        for (const QString &path : std::as_const(affected)) {
            step(u"backup:"_s + path);
            const QString installed = _safe_target(install_dir, path);
            if (QFileInfo(installed).isFile() && !QFileInfo(installed).isSymLink()) {
                const QString copy = _safe_target(backup_folder, path);
                QDir().mkpath(QFileInfo(copy).absolutePath());
                copy_with_times(installed, copy);
                backed_up.append({installed, copy});
            } else if (!package.remove.contains(path)) {
                new_files << installed;
            }
        }
        for (const UpdateFile &file : package.files) {
            step(u"replace:"_s + file.path);
            _replace_file(_safe_target(payload, file.path), _safe_target(install_dir, file.path));
        }
        for (const QString &path : package.remove) {
            step(u"remove:"_s + path);
            const QString installed = _safe_target(install_dir, path);
            if (QFileInfo(installed).isFile() && !QFile::remove(installed))
                fail(u"The obsolete file could not be removed: "_s + path);
        }
        step(u"record"_s);
        write_record(QFileInfo(backup_root).absolutePath(), package, backup_folder);
        return package.to_version;
    } catch (...) {
        // Roll back what changed: new files go, replaced and removed files come back.
        for (const QString &path : std::as_const(new_files)) {
            std::error_code ignored;
            std::filesystem::remove(fs_path(path), ignored);
        }
        for (const auto &[installed, copy] : std::as_const(backed_up)) {
            if (!QFileInfo::exists(copy))
                continue;
            try {
                _replace_file(copy, installed);
            } catch (const std::exception &) {
                // The backup copy stays in the backup folder for the user to restore by hand.
            }
        }
        throw;
    }
}

} // namespace vellora::updater
