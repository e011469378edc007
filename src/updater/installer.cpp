#include "updater/installer.h"

#include "update/update_package.h"
#include "updater/platform.h"

#include "json/bounded_json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QSaveFile>
#include <QStorageInfo>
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

// Copies a file with its modification and access times and puts it on the disk; throws with the
// system's error text, leaving no partial copy behind.
void copy_with_times(const QString &source, const QString &target)
{
    std::error_code error;
    std::filesystem::copy_file(fs_path(source), fs_path(target),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (!error && !platform::sync_file(target))
        error = std::error_code(errno, std::generic_category());
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(fs_path(target), ignored);
        fail(QString::fromLocal8Bit(error.message().c_str()) + u": "_s + target);
    }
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
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1'000'000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    QString text = local.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    if (micros != 0)
        text += u".%1"_s.arg(micros, 6, 10, QChar(u'0'));
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return text + (offset < 0 ? u'-' : u'+') +
           u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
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

bool is_protected_install(const QString &install_dir)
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

QString resolve_backup_root(const QString &requested)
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
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(fs_path(pending), ignored);
        fail(QString::fromLocal8Bit(error.message().c_str()) + u": "_s + target);
    }
}

namespace {

// What one run changes: the installed paths backed up before it (replaced or removed files) and
// those it adds. Enough to undo the run from the backup folder, in this process or the next.
struct InstallPlan
{
    QString install_dir;
    QString backup_folder;
    QString from_version, to_version;
    QStringList backed_up; // relative paths
    QStringList added;     // relative paths
};

// Creates this run's backup folder, named by the second; a name already taken (another run within
// the same second) gets "-2", "-3", ... so that no run writes into another's backups. Creating the
// folder is what claims the name, so two processes cannot both get it.
QString claim_backup_folder(const QString &named)
{
    const QFileInfo info(named);
    QDir root(info.absolutePath());
    if (!root.mkpath(u"."_s))
        fail(u"The backup folder could not be created: "_s + named);
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? info.fileName() : u"%1-%2"_s.arg(info.fileName()).arg(n);
        if (!root.exists(name) && root.mkdir(name))
            return root.filePath(name);
    }
    fail(u"The backup folder could not be created: "_s + named);
}

QString journal_file(const QString &backup_root)
{
    return QDir(QFileInfo(backup_root).absolutePath()).filePath(QString::fromLatin1(JOURNAL_NAME));
}

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool same_content(const QString &a, const QString &b)
{
    const QFileInfo first(a), second(b);
    return first.isFile() && second.isFile() && first.size() == second.size() &&
           file_bytes(a) == file_bytes(b);
}

// Writes a file whole and puts it on the disk before it takes its name.
void write_durably(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(file.errorString() + u": "_s + path);
}

void write_journal(const QString &path, const InstallPlan &plan)
{
    const auto list = [](const QStringList &paths) {
        Json array = Json::array();
        for (const QString &p : paths)
            array.push_back(p.toStdString());
        return array;
    };
    const Json journal{{"schema", 1},
                       {"install_dir", plan.install_dir.toStdString()},
                       {"backup_directory", plan.backup_folder.toStdString()},
                       {"from_version", plan.from_version.toStdString()},
                       {"to_version", plan.to_version.toStdString()},
                       {"backed_up", list(plan.backed_up)},
                       {"added", list(plan.added)}};
    QDir().mkpath(QFileInfo(path).absolutePath());
    write_durably(path, QByteArray::fromStdString(journal.dump(2, ' ', false)));
}

std::optional<InstallPlan> read_journal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const Json journal = parse_bounded_json<Json>(file.readAll().toStdString());
    const auto text = [&](const char *name) {
        const auto it = journal.is_object() ? journal.find(name) : journal.end();
        return it != journal.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                      : QString();
    };
    const auto list = [&](const char *name) {
        QStringList paths;
        const auto it = journal.is_object() ? journal.find(name) : journal.end();
        if (it != journal.end() && it->is_array()) {
            for (const Json &item : *it) {
                if (item.is_string())
                    paths << normalize_relative_path(QString::fromStdString(item.get<std::string>()));
            }
        }
        return paths;
    };
    InstallPlan plan{text("install_dir"), text("backup_directory"), text("from_version"),
                     text("to_version"),  list("backed_up"),        list("added")};
    if (plan.install_dir.isEmpty() || plan.backup_folder.isEmpty())
        fail(u"The record of an interrupted update cannot be read: "_s + path);
    return plan;
}

// Puts the installation back as the backup folder has it: added files go, backed-up files come
// back (unless they are already as they were), and pending copies of a replacement cut short are
// removed. Returns one line per file that could not be put back.
QStringList roll_back(const InstallPlan &plan)
{
    QStringList failures;
    const auto attempt = [&](const QString &path, const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &error) {
            failures << path + u": "_s + QString::fromUtf8(error.what());
        }
    };
    for (const QString &path : plan.added) {
        attempt(path, [&] {
            const QString installed = _safe_target(plan.install_dir, path);
            if (QFileInfo(installed).isFile() && !QFile::remove(installed))
                fail(u"The new file could not be removed."_s);
        });
    }
    for (const QString &path : plan.backed_up) {
        attempt(path, [&] {
            const QString installed = _safe_target(plan.install_dir, path);
            const QString copy = _safe_target(plan.backup_folder, path);
            if (!QFileInfo(copy).isFile())
                fail(u"Its backup copy is missing."_s);
            if (!same_content(copy, installed))
                _replace_file(copy, installed);
        });
    }
    for (const QStringList *paths : {&plan.added, &plan.backed_up}) {
        for (const QString &path : *paths) {
            try {
                const QString pending =
                    _safe_target(plan.install_dir, path) + QString::fromLatin1(PENDING_SUFFIX);
                if (QFileInfo::exists(pending) && !QFile::remove(pending))
                    failures << path + QString::fromLatin1(PENDING_SUFFIX) +
                                    u": the unfinished copy could not be removed."_s;
            } catch (const std::exception &) {
                // A path that is not contained was never written.
            }
        }
    }
    return failures;
}

[[noreturn]] void fail_incomplete(const QString &cause, const QStringList &failures, const InstallPlan &plan)
{
    QString text = cause.isEmpty() ? QString() : cause + u"\n\n"_s;
    text += u"These files could not be restored:\n"_s + failures.join(u'\n');
    text += u"\n\nTheir previous versions are in: "_s + QDir::toNativeSeparators(plan.backup_folder);
    text += u"\nRun the updater again to finish restoring them."_s;
    throw IncompleteRollbackError(text);
}

// The run that wrote `plan` completed when the last record names its backup folder.
bool recorded_as_done(const QString &state_folder, const InstallPlan &plan)
{
    QFile file(QDir(state_folder).filePath(u"last_update.json"_s));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const Json record = parse_bounded_json<Json>(file.readAll().toStdString());
    const auto it = record.is_object() ? record.find("backup_directory") : record.end();
    return it != record.end() && it->is_string() &&
           QDir::cleanPath(QDir::fromNativeSeparators(QString::fromStdString(it->get<std::string>()))) ==
               QDir::cleanPath(plan.backup_folder);
}

// The free space each volume needs before anything changes: the extracted payload in the
// temporary folder, the backup copies, and on the installation's volume the new files while the
// old ones are still there, one pending copy at a time.
void check_free_space(const UpdatePackageInfo &package, const QString &install_dir, const QString &temp_dir,
                      const QString &backup_root)
{
    // Beyond the bytes themselves: a block's rounding and a folder entry per file, and some slack.
    constexpr std::int64_t PER_FILE = 8 << 10, SLACK = 64 << 10;
    const auto count = std::int64_t(package.files.size() + std::size_t(package.remove.size()));
    std::int64_t backups = 0, install_peak = 0, install_growth = 0, largest_old = 0;
    const auto old_size = [&](const QString &path) -> qint64 {
        const QFileInfo installed(_safe_target(install_dir, path));
        return installed.isFile() ? installed.size() : 0;
    };
    for (const UpdateFile &file : package.files) {
        const qint64 old = old_size(file.path);
        backups += old;
        largest_old = std::max<std::int64_t>(largest_old, old);
        install_peak = std::max<std::int64_t>(install_peak, install_growth + file.size);
        install_growth += file.size - old;
    }
    for (const QString &path : package.remove)
        backups += old_size(path);

    struct Need
    {
        QString where;
        std::int64_t bytes;
    };
    // A roll-back needs room for one pending copy of an old file.
    const Need needs[] = {{temp_dir, package.payload_size() + count * PER_FILE},
                          {backup_root, backups + count * PER_FILE},
                          {install_dir, install_peak + largest_old + count * PER_FILE}};
    QMap<QByteArray, std::pair<std::int64_t, QStorageInfo>> volumes; // by device
    for (const Need &need : needs) {
        QString existing = need.where;
        while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
            existing = QFileInfo(existing).absolutePath();
        const QStorageInfo volume(existing);
        auto &entry = volumes[volume.device() + volume.rootPath().toUtf8()];
        entry.first += need.bytes;
        entry.second = volume;
    }
    for (const auto &[bytes, volume] : std::as_const(volumes)) {
        if (volume.isValid() && volume.bytesAvailable() >= 0 && bytes + SLACK > volume.bytesAvailable())
            fail(
                u"There is not enough free disk space for the update: %1 MB are needed on %2, %3 MB are free."_s
                    .arg(QString::number(double(bytes + SLACK) / 1048576.0, 'f', 1),
                         QDir::toNativeSeparators(volume.rootPath()),
                         QString::number(double(volume.bytesAvailable()) / 1048576.0, 'f', 1)));
    }
}

} // namespace

QString recover_interrupted_update(const QString &backup_root)
{
    const QString journal = journal_file(resolve_backup_root(backup_root));
    const std::optional<InstallPlan> plan = read_journal(journal);
    if (!plan)
        return {};
    if (recorded_as_done(QFileInfo(journal).absolutePath(), *plan)) {
        QFile::remove(journal); // the run finished; only its journal was left
        return {};
    }
    const QStringList failures = roll_back(*plan);
    if (!failures.isEmpty())
        fail_incomplete(
            u"An earlier update to version %1 was interrupted and could not be undone completely."_s.arg(
                plan->to_version),
            failures, *plan);
    QFile::remove(journal);
    return u"An earlier update to version %1 was interrupted; the files it had changed were restored."_s.arg(
        plan->to_version);
}

namespace {

const QString WORK_FOLDER_PREFIX = u"VelloraUpdate-"_s;
const QString RUN_LOCK = u"run.lock"_s;

} // namespace

int remove_earlier_work_folders()
{
    // Each run holds a lock inside its folder for as long as it lives; a folder whose lock can be
    // taken was left by a run that ended without cleaning up (a kill, a crash, a power cut). A
    // folder without a lock is only taken once it is a minute old: a run may be just starting.
    int removed = 0;
    const QDir temp(QDir::tempPath());
    const QStringList folders =
        temp.entryList({WORK_FOLDER_PREFIX + u"*"_s}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : folders) {
        const QString folder = temp.filePath(name);
        const QFileInfo info(folder);
        if (info.isSymLink())
            continue;
        const QString lock_path = QDir(folder).filePath(RUN_LOCK);
        if (!QFileInfo::exists(lock_path) && info.lastModified().secsTo(QDateTime::currentDateTime()) < 60)
            continue;
        QLockFile lock(lock_path);
        lock.setStaleLockTime(0); // only a lock whose owner is gone is stale
        if (!lock.tryLock(0))
            continue;
        if (QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}

QString apply_update(const ApplyOptions &options)
{
    const auto step = [&](const QString &name) {
        if (options.before_step)
            options.before_step(name);
    };
    recover_interrupted_update(options.backup_root);
    const UpdatePackageInfo package = inspect_update_package(options.package, options.current_version);
    _wait_for_process(options.wait_pid, options.wait_timeout);

    const QString install_dir = resolve_existing_prefix(options.install_dir);
    if (!QFileInfo(QDir(install_dir).filePath(main_executable_name())).isFile())
        fail(u"%1 was not found in the selected installation."_s.arg(main_executable_name()));

    // What earlier runs that were cut short extracted goes first: a payload can be large.
    remove_earlier_work_folders();
    QTemporaryDir work(QDir(QDir::tempPath()).filePath(WORK_FOLDER_PREFIX + u"XXXXXX"_s));
    if (!work.isValid())
        fail(u"The temporary update folder could not be created."_s);
    QLockFile run_lock(QDir(work.path()).filePath(RUN_LOCK)); // released before the folder goes
    run_lock.setStaleLockTime(0);
    if (!run_lock.tryLock(0))
        fail(u"The temporary update folder could not be created."_s);
    const QString payload = QDir(work.path()).filePath(u"payload"_s);
    const QString backup_root = resolve_backup_root(options.backup_root);
    const QString journal = journal_file(backup_root);
    InstallPlan plan{
        install_dir,
        QDir(backup_root)
            .filePath(u"%1-before-%2-%3"_s.arg(options.current_version, package.to_version,
                                               QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s))),
        package.from_version,
        package.to_version,
        {},
        {}};

    step(u"check_space"_s);
    check_free_space(package, install_dir, work.path(), backup_root);

    bool journaled = false;
    try {
        step(u"extract"_s);
        extract_verified_payload(package, payload);

        step(u"create_backup"_s);
        plan.backup_folder = claim_backup_folder(plan.backup_folder);

        QStringList affected;
        for (const UpdateFile &file : package.files)
            affected << file.path;
        affected += package.remove;
        for (const QString &path : std::as_const(affected)) {
            step(u"backup:"_s + path);
            const QString installed = _safe_target(install_dir, path);
            if (QFileInfo(installed).isFile() && !QFileInfo(installed).isSymLink()) {
                const QString copy = _safe_target(plan.backup_folder, path);
                QDir().mkpath(QFileInfo(copy).absolutePath());
                copy_with_times(installed, copy);
                plan.backed_up << path;
            } else if (!package.remove.contains(path)) {
                plan.added << path;
            }
        }
        // From here on installed files change: a run that stops now is undone by the next one.
        step(u"journal"_s);
        write_journal(journal, plan);
        journaled = true;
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
        write_record(QFileInfo(backup_root).absolutePath(), package, plan.backup_folder);
        QFile::remove(journal);
        return package.to_version;
    } catch (const std::exception &failure) {
        // Roll back what changed: new files go, replaced and removed files come back.
        const QStringList failures = roll_back(plan);
        if (!failures.isEmpty())
            fail_incomplete(QString::fromUtf8(failure.what()), failures, plan);
        if (journaled)
            QFile::remove(journal);
        throw;
    }
}

} // namespace vellora::updater
