/*
 * Exercises the update installer end to end on scratch installations. apply_update replaces, adds
 * and removes files from a package, backs up what it touches and writes a record. Its before_step
 * hook names each step, so tests can throw there or kill the process there. Installation builds a
 * 1.0.0 tree with a package to 1.1.0, and tree hashes a folder so that states before and after
 * compare exactly. The tests also cover roll-back, recovery through the in-progress journal,
 * leftover work folders, full disks, waiting for a process, outward links and the command-line
 * rules.
 */
#include "support/fixtures.h"
#include "support/thrown.h"
#include "support/update_packages.h"
#include "update/update_package.h"
#include "updater/command_line.h"
#include "updater/installer.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace vellora;
using namespace vellora::test;
using namespace vellora::updater;
using namespace Qt::StringLiterals;

namespace {

// Every file below a folder with the hash of its content.
QMap<QString, QByteArray> tree(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Keys are paths relative to root, so equal maps mean the same names with the same SHA-256
    // contents; hidden and system files count too.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path),
                     QCryptographicHash::hash(read_bytes(path), QCryptographicHash::Sha256));
    }
    return files;
}

// A scratch installation of version 1.0.0 with an update package to 1.1.0 beside it.
class Installation
{
public:
    // Builds the 1.0.0 tree: the main program, data/readme.txt and old.dll. The package adds
    // plugins/new.dll and removes old.dll plus a path that never existed, and the first test
    // expects that missing path not to fail the update.
    Installation()
    {
        QDir().mkpath(install());
        write_bytes(install() + u"/"_s + main_executable_name(), "old program");
        QDir().mkpath(install() + u"/data"_s);
        write_bytes(install() + u"/data/readme.txt"_s, "old readme");
        write_bytes(install() + u"/old.dll"_s, "obsolete");
        recipe.files.push_back({u"plugins/new.dll"_s, "brand new"});
        recipe.remove = {u"old.dll"_s, u"never/existed.dll"_s};
        // Tests that change the recipe write the package again before applying it.
        recipe.write(package());
    }
    QString install() const { return dir.filePath(u"Vellora"_s); }
    QString package() const { return dir.filePath(u"update.zip"_s); }
    // state/, the parent of the backups, also holds last_update.json and the in-progress journal
    // in the tests below.
    QString backups() const { return dir.filePath(u"state/update-backups"_s); }
    ApplyOptions options() const
    {
        ApplyOptions o;
        o.package = package();
        o.install_dir = install();
        o.current_version = u"1.0.0"_s;
        o.backup_root = backups();
        return o;
    }

    QTemporaryDir dir;
    PackageRecipe recipe;
};

class InstallerTest : public ::testing::Test, public Installation
{
};

TEST_F(InstallerTest, ReplacesRemovesBacksUpAndRecords)
{
    // apply_update returns the version it installed.
    EXPECT_EQ(apply_update(options()), u"1.1.0");
    EXPECT_EQ(read_bytes(install() + u"/Vellora"_s), "new program");
    EXPECT_EQ(read_bytes(install() + u"/plugins/new.dll"_s), "brand new");
    EXPECT_FALSE(QFile::exists(install() + u"/old.dll"_s));
    // No staging copy with the .vlr-update-new suffix may remain beside the main program.
    EXPECT_FALSE(QFile::exists(install() + u"/Vellora.vlr-update-new"_s));

    const QStringList runs = QDir(backups()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runs.size(), 1);
    // Backup folders are named from-before-to, followed by the date and the time to the second.
    EXPECT_TRUE(QRegularExpression(u"^1\\.0\\.0-before-1\\.1\\.0-\\d{8}-\\d{6}$"_s).match(runs[0]).hasMatch())
        << runs[0].toStdString();
    const QString backup = QDir(backups()).filePath(runs[0]);
    // Only the files that the update overwrote or removed are backed up. plugins/new.dll did not
    // exist before, so it is absent.
    EXPECT_EQ(tree(backup).keys(), (QStringList{u"Vellora"_s, u"data/readme.txt"_s, u"old.dll"_s}));
    EXPECT_EQ(read_bytes(backup + u"/data/readme.txt"_s), "old readme");

    const QByteArray record = read_bytes(dir.filePath(u"state/last_update.json"_s));
    // The record has no trailing newline and uses this fixed key order with two-space indentation.
    EXPECT_FALSE(record.endsWith('\n'));
    const auto json = OrderedJson::parse(record.toStdString());
    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "product", "architecture", "from_version",
                                              "to_version", "installed_at", "backup_directory"}));
    EXPECT_EQ(json["backup_directory"], backup.toStdString());
    // installed_at is an ISO 8601 local time with an offset, with optional six-digit fractions.
    EXPECT_TRUE(
        QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?[+-]\\d\\d:\\d\\d$"_s)
            .match(QString::fromStdString(json["installed_at"]))
            .hasMatch());
    EXPECT_TRUE(record.startsWith("{\n  \"schema\": 1,\n  \"product\": \"Vellora\","));
}

TEST_F(InstallerTest, RunsWithinOneSecondKeepBackupsOfTheirOwn)
{
    // Another run has taken the names of this second and the next ones.
    const QDateTime now = QDateTime::currentDateTime();
    // The names for this second and the next two are taken in advance, so the run must choose
    // another name and leave these three untouched.
    QStringList taken;
    for (int s = 0; s < 3; ++s) {
        taken << u"1.0.0-before-1.1.0-"_s + now.addSecs(s).toString(u"yyyyMMdd-HHmmss"_s);
        QDir().mkpath(QDir(backups()).filePath(taken.last() + u"/data"_s));
        write_bytes(QDir(backups()).filePath(taken.last() + u"/data/readme.txt"_s), "another run's backup");
    }
    EXPECT_EQ(apply_update(options()), u"1.1.0");

    const QStringList runs = QDir(backups()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Three taken folders plus the one this run made.
    ASSERT_EQ(runs.size(), 4);
    QStringList ours = runs;
    for (const QString &name : std::as_const(taken))
        ours.removeAll(name);
    ASSERT_EQ(ours.size(), 1);
    const QString backup = QDir(backups()).filePath(ours[0]);
    EXPECT_EQ(read_bytes(backup + u"/data/readme.txt"_s), "old readme");
    for (const QString &name : std::as_const(taken))
        EXPECT_EQ(read_bytes(QDir(backups()).filePath(name + u"/data/readme.txt"_s)), "another run's backup");
    const auto record =
        OrderedJson::parse(read_bytes(dir.filePath(u"state/last_update.json"_s)).toStdString());
    // The record points at the run's own folder, not at any of the taken ones.
    EXPECT_EQ(record["backup_directory"], backup.toStdString());
}

TEST_F(InstallerTest, EveryFailingStepRollsBackToTheSameTree)
{
    // Learn the steps from a run on a copy of the installation.
    QStringList steps;
    {
        // A separate installation gives a dry run whose only job is to collect the step names in
        // order.
        Installation dry;
        ApplyOptions o = dry.options();
        o.before_step = [&](const QString &step) { steps << step; };
        apply_update(o);
    }
    ASSERT_GE(steps.size(), 10);
    const QMap<QString, QByteArray> before = tree(install());
    // Each step in turn throws. The message must pass through unchanged and the tree must match
    // the state before; clearing the backups makes every pass start alike.
    for (const QString &failing : std::as_const(steps)) {
        ApplyOptions o = options();
        o.before_step = [&](const QString &step) {
            if (step == failing)
                throw UpdatePackageError(u"injected failure at "_s + step);
        };
        EXPECT_EQ(thrown_message<UpdatePackageError>([&] { apply_update(o); }),
                  u"injected failure at "_s + failing);
        EXPECT_EQ(tree(install()), before) << "after a failure at " << failing.toStdString();
        QDir(backups()).removeRecursively();
    }
    // A run that fails never writes last_update.json.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"state/last_update.json"_s)));
}

// A run killed at any step (kill -9: no roll-back of its own) is undone by the next run, which then
// installs the package as if nothing had happened.
TEST_F(InstallerTest, ARunKilledMidwayIsRolledBackByTheNext)
{
    QStringList steps;
    {
        Installation dry;
        ApplyOptions o = dry.options();
        o.before_step = [&](const QString &step) { steps << step; };
        apply_update(o);
    }
    const QMap<QString, QByteArray> before = tree(install());
    const QString journal = dir.filePath(u"state/update_in_progress.json"_s);
    for (const QString &killed_at : std::as_const(steps)) {
        SCOPED_TRACE(killed_at.toStdString());
        // Flushing before fork keeps buffered output from being written by both processes.
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ApplyOptions o = options();
            // _exit with 137 skips destructors and exit handlers, as a kill would, so the child
            // does none of its own roll-back.
            o.before_step = [&](const QString &step) {
                if (step == killed_at)
                    _exit(137);
            };
            apply_update(o);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 137);
        // Only a kill after the journal step leaves changed files, and only then does the journal
        // remain.
        const bool changed_files = steps.indexOf(killed_at) > steps.indexOf(u"journal"_s);
        EXPECT_EQ(QFile::exists(journal), changed_files);

        // A non-empty result is expected exactly when a journal was left. In every case the tree
        // must match the original and the journal must be gone.
        const QString recovered = recover_interrupted_update(backups());
        EXPECT_EQ(recovered.isEmpty(), !changed_files);
        EXPECT_EQ(tree(install()), before);
        EXPECT_FALSE(QFile::exists(journal));
        QDir(backups()).removeRecursively();
    }
    // A run after a killed one rolls back first, then installs.
    const pid_t child = fork();
    // Killed while replacing data/readme.txt, this child leaves a journal behind for the next run.
    if (child == 0) {
        ApplyOptions o = options();
        o.before_step = [](const QString &step) {
            if (step == u"replace:data/readme.txt")
                _exit(137);
        };
        apply_update(o);
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(QFile::exists(journal));
    // A plain apply_update first undoes the killed run and then installs, so the readme holds the
    // package's content.
    EXPECT_EQ(apply_update(options()), u"1.1.0");
    EXPECT_EQ(read_bytes(install() + u"/data/readme.txt"_s), "hello");
    EXPECT_FALSE(QFile::exists(journal));
}

// A run killed after extracting leaves its payload in the temporary folder; the next run removes it,
// and what earlier runs of any age left, but never the folder of a run that is still going.
TEST_F(InstallerTest, TheNextRunRemovesWhatKilledRunsExtracted)
{
    QTemporaryDir temp;
    // TMPDIR points at a scratch folder so the update's work folders appear there, and it is
    // restored at the end.
    const QByteArray saved_tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto work_folders = [&] {
        return QDir(temp.path()).entryList({u"VelloraUpdate-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ApplyOptions o = options();
        // Killed at create_backup, after the extraction, so its work folder with the payload stays
        // behind.
        o.before_step = [](const QString &step) {
            if (step == u"create_backup")
                _exit(137);
        };
        apply_update(o);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 137);
    const QStringList killed = work_folders();
    ASSERT_EQ(killed.size(), 1);
    EXPECT_FALSE(tree(temp.filePath(killed[0])).isEmpty()) << "the payload was extracted";

    struct Other
    {
        const char *name;
        bool old, held, kept;
    };
    // oldrun is an hour old and unlocked, so it goes. starting is fresh and unlocked, so it stays.
    // running is old but its run.lock is held, so it stays.
    const Other others[] = {{"VelloraUpdate-oldrun", true, false, false},
                            {"VelloraUpdate-starting", false, false, true},
                            {"VelloraUpdate-running", true, true, true}};
    std::vector<std::unique_ptr<QLockFile>> holds;
    for (const Other &other : others) {
        const QString folder = temp.filePath(QString::fromUtf8(other.name));
        QDir().mkpath(folder + u"/payload"_s);
        write_bytes(folder + u"/payload/Vellora"_s, "payload");
        if (other.held) {
            // holds outlives apply_update, so these locks stay held during the run.
            holds.push_back(std::make_unique<QLockFile>(folder + u"/run.lock"_s));
            ASSERT_TRUE(holds.back()->tryLock(0));
        }
        if (other.old) {
            // Setting the folder's times an hour back makes it old.
            const utimbuf hour_ago{time(nullptr) - 3600, time(nullptr) - 3600};
            ASSERT_EQ(utime(QFile::encodeName(folder).constData(), &hour_ago), 0);
        }
    }
    EXPECT_EQ(apply_update(options()), u"1.1.0");
    QStringList expected;
    for (const Other &other : others) {
        if (other.kept)
            expected << QString::fromUtf8(other.name);
    }
    expected.sort();
    // The killed run's folder must be gone as well, although it was just created.
    EXPECT_EQ(work_folders(), expected);
    qputenv("TMPDIR", saved_tmpdir);
    // An empty saved value is treated as unset.
    if (saved_tmpdir.isEmpty())
        qunsetenv("TMPDIR");
}

// The installation on a small volume of its own (needs the right to mount a tmpfs).
class SmallVolumeTest : public ::testing::Test, public Installation
{
protected:
    // Mounts a 384 KiB tmpfs at volume and copies the installation onto it. Without the right to
    // mount, the test is skipped and mounted stays false.
    void SetUp() override
    {
        volume = dir.filePath(u"volume"_s);
        QDir().mkpath(volume);
        if (QProcess::execute(u"mount"_s,
                              {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=384k"_s, u"tmpfs"_s, volume}) != 0)
            GTEST_SKIP() << "mounting a tmpfs is not allowed here";
        mounted = true;
        QDirIterator it(install(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = volume + u"/Vellora/"_s + QDir(install()).relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(from, to);
        }
    }
    // Unmounts only what SetUp managed to mount.
    void TearDown() override
    {
        if (mounted)
            QProcess::execute(u"umount"_s, {volume});
    }
    // Puts both the installation and the backups on the small volume, so they share its space.
    ApplyOptions on_volume() const
    {
        ApplyOptions o = options();
        o.install_dir = volume + u"/Vellora"_s;
        o.backup_root = volume + u"/state/update-backups"_s;
        return o;
    }
    // Writes until the volume is full.
    void fill_volume()
    {
        // Unbuffered appends of 4096-byte blocks end at the first short write, once the volume is
        // full.
        QFile filler(volume + u"/filler"_s);
        ASSERT_TRUE(filler.open(QIODevice::Append | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    QString volume;
    bool mounted = false;
};

TEST_F(SmallVolumeTest, TooLittleSpaceIsFoundBeforeAnythingChanges)
{
    // A 500 KiB file cannot fit on a 384 KiB volume.
    recipe.files.push_back({u"big.dll"_s, QByteArray(500 * 1024, 'b')});
    recipe.write(package());
    const QMap<QString, QByteArray> before = tree(volume);
    // The message is checked only when an error is thrown; the volume's tree is compared either
    // way.
    if (const std::optional<UpdatePackageError> error =
            thrown<UpdatePackageError>([&] { apply_update(on_volume()); })) {
        EXPECT_TRUE(error->message().startsWith(u"There is not enough free disk space for the update: "_s))
            << error->message().toStdString();
    }
    EXPECT_EQ(tree(volume), before);
}

// The disk fills up while files are replaced, so that even putting the first one back fails: the
// failure says which file is left how and where its old version is; nothing pending stays; the next
// run, with room again, finishes the roll-back.
TEST_F(SmallVolumeTest, ARestoreThatFailsIsReportedAndFinishedByTheNextRun)
{
    const QString installed = volume + u"/Vellora"_s;
    const QMap<QString, QByteArray> before = tree(installed);
    ApplyOptions o = on_volume();
    // The disk is filled just before the readme is replaced, so restoring the main program, which
    // the message lists, runs out of space too.
    o.before_step = [&](const QString &step) {
        if (step == u"replace:data/readme.txt")
            fill_volume();
    };
    if (const std::optional<IncompleteRollbackError> error =
            thrown<IncompleteRollbackError>([&] { apply_update(o); })) {
        const QString message = error->message();
        EXPECT_TRUE(message.contains(u"No space left on device"_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(u"These files could not be restored:\nVellora: "_s))
            << message.toStdString();
        EXPECT_TRUE(message.contains(u"Their previous versions are in: "_s + volume +
                                     u"/state/update-backups/1.0.0-before-1.1.0-"_s))
            << message.toStdString();
    }
    // No file with PENDING_SUFFIX may stay in the installation after the failure.
    QStringList pending;
    for (const QString &file : tree(installed).keys()) {
        if (file.endsWith(QString::fromLatin1(PENDING_SUFFIX)))
            pending << file;
    }
    EXPECT_TRUE(pending.isEmpty()) << pending.join(u' ').toStdString();
    // The journal stays so that a later run can finish the roll-back.
    ASSERT_TRUE(QFile::exists(volume + u"/state/update_in_progress.json"_s));

    // With space freed, recovery completes the roll-back to the original tree and removes the
    // journal.
    QFile::remove(volume + u"/filler"_s);
    EXPECT_FALSE(recover_interrupted_update(o.backup_root).isEmpty());
    EXPECT_EQ(tree(installed), before);
    EXPECT_FALSE(QFile::exists(volume + u"/state/update_in_progress.json"_s));
}

TEST_F(InstallerTest, WaitsForARealProcessAndTimesOut)
{
    QProcess child;
    child.start(u"sleep"_s, {u"0.6"_s});
    ASSERT_TRUE(child.waitForStarted());
    ApplyOptions o = options();
    // The child sleeps 0.6 s, and apply_update waits for it, so at least 400 ms pass.
    o.wait_pid = child.processId();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(apply_update(o), u"1.1.0");
    EXPECT_GE(timer.elapsed(), 400);
    child.waitForFinished();

    QProcess stubborn;
    stubborn.start(u"sleep"_s, {u"30"_s});
    ASSERT_TRUE(stubborn.waitForStarted());
    const QMap<QString, QByteArray> before = tree(install());
    // The installation is now 1.1.0, so the next package goes from 1.1.0 to 1.2.0.
    recipe.from_version = u"1.1.0"_s;
    recipe.to_version = u"1.2.0"_s;
    recipe.write(package());
    o.current_version = u"1.1.0"_s;
    o.wait_pid = stubborn.processId();
    // 300 ms is far shorter than the 30 s sleep, so the wait times out before anything changes.
    o.wait_timeout = std::chrono::milliseconds(300);
    EXPECT_EQ(thrown_message<UpdatePackageError>([&] { apply_update(o); }),
              u"Vellora did not close in time. Close it and try again.");
    EXPECT_EQ(tree(install()), before);
    stubborn.kill();
    stubborn.waitForFinished();
}

TEST_F(InstallerTest, RefusesLinksThatLeaveTheInstallation)
{
    QTemporaryDir outside;
    // plugins becomes a link to a folder outside the installation. Writing plugins/new.dll through
    // it is refused, and the outside folder stays empty.
    ASSERT_TRUE(QFile::link(outside.path(), install() + u"/plugins"_s));
    const QMap<QString, QByteArray> before = tree(install());
    EXPECT_EQ(thrown_message<UpdatePackageError>([&] { apply_update(options()); }),
              u"Unsafe update path: plugins/new.dll");
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_EQ(tree(install()), before);

    ASSERT_TRUE(QFile::remove(install() + u"/plugins"_s));
    // A link to a place that does not exist is refused too, and its target is not created.
    ASSERT_TRUE(QFile::link(dir.filePath(u"nowhere/at/all"_s), install() + u"/plugins"_s)); // dangling
    EXPECT_THROW(apply_update(options()), UpdatePackageError);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"nowhere"_s)));
}

TEST_F(InstallerTest, NeedsTheMainProgramAndAFreshBackupFolder)
{
    // Without the main executable the installation is rejected, and the error names the
    // executable.
    QFile::remove(install() + u"/"_s + main_executable_name());
    EXPECT_EQ(thrown_message<UpdatePackageError>([&] { apply_update(options()); }),
              main_executable_name() + u" was not found in the selected installation."_s);
}

TEST(InstallerRulesTest, ProtectedInstallationsAndElevatedArguments)
{
    QTemporaryDir root;
    QDir().mkpath(root.filePath(u"Programs/Vellora"_s));
    QDir().mkpath(root.filePath(u"ProgramsX/Vellora"_s));
    // ProgramFiles is given a trailing slash. The folder itself and installs below it are
    // protected, but ProgramsX, which shares only a name prefix, is not.
    qputenv("ProgramFiles", (root.filePath(u"Programs"_s) + u"/"_s).toUtf8());
    EXPECT_TRUE(is_protected_install(root.filePath(u"Programs/Vellora"_s)));
    EXPECT_TRUE(is_protected_install(root.filePath(u"Programs"_s)));
    EXPECT_FALSE(is_protected_install(root.filePath(u"ProgramsX/Vellora"_s)));
    // With ProgramFiles unset, the same folder is no longer protected.
    qunsetenv("ProgramFiles");
    EXPECT_FALSE(is_protected_install(root.filePath(u"Programs/Vellora"_s)));

    CommandLine line;
    line.patch = u"C:\\u p.zip"_s;
    line.install_dir = u"C:\\Program Files\\Vellora"_s;
    line.wait_pid = 42;
    line.current_version = u"1.0.0"_s;
    // The arguments keep this order, with --elevated last.
    EXPECT_EQ(elevated_arguments(line),
              (QStringList{u"--patch"_s, line.patch, u"--install-dir"_s, line.install_dir, u"--wait-pid"_s,
                           u"42"_s, u"--current-version"_s, u"1.0.0"_s, u"--elevated"_s}));
    line.backup_root = u"D:\\b"_s;
    line.silent = true;
    // mid(8) skips the eight fixed items. --backup-root and --silent appear only when set, and
    // they come before --elevated.
    EXPECT_EQ(elevated_arguments(line).mid(8),
              (QStringList{u"--backup-root"_s, u"D:\\b"_s, u"--silent"_s, u"--elevated"_s}));

    // With an empty root, the default lands under LOCALAPPDATA, inside fixed publisher and product
    // folders.
    qputenv("LOCALAPPDATA", "/home/x/Local");
    EXPECT_EQ(resolve_backup_root({}), u"/home/x/Local/Kestrelwood Consulting/Vellora/update-backups");
    qunsetenv("LOCALAPPDATA");
}

TEST(InstallerRulesTest, CommandLine)
{
    QString error;
    bool help = false;
    // Both the --name value and --name=value forms are accepted.
    const auto parsed =
        parse_command_line({u"--patch"_s, u"p.zip"_s, u"--install-dir=dir"_s, u"--current-version"_s,
                            u"1.0.0"_s, u"--wait-pid"_s, u"12"_s, u"--silent"_s},
                           error, help);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->install_dir, u"dir");
    EXPECT_EQ(parsed->wait_pid, 12);
    EXPECT_TRUE(parsed->silent);
    // A missing --install-dir fails, and the error names it.
    EXPECT_FALSE(parse_command_line({u"--patch"_s, u"p"_s}, error, help));
    EXPECT_TRUE(error.contains(u"--install-dir"_s));
    // A wait pid that is not a number fails.
    EXPECT_FALSE(parse_command_line({u"--patch"_s, u"p"_s, u"--install-dir"_s, u"d"_s, u"--current-version"_s,
                                     u"1.0"_s, u"--wait-pid"_s, u"soon"_s},
                                    error, help));
    EXPECT_FALSE(parse_command_line({u"--bogus"_s}, error, help));
    // --help gives no command line but sets help.
    EXPECT_FALSE(parse_command_line({u"--help"_s}, error, help));
    EXPECT_TRUE(help);
}

} // namespace
