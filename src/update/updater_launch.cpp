/*
 * Finds the installer beside the running executable, copies it to a fresh name in the temporary
 * folder and starts that copy detached with the package, the installation folder, this process's
 * id and the installed version. On Windows the arguments are joined into one native command line
 * by quote_windows_argument; elsewhere Qt passes them as a list. Every failure is thrown as
 * UpdatePackageError.
 */
#include "update/updater_launch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

QString application_folder()
{
    // The executable's path is resolved first, so the folder is where the real file lies even when
    // it was started through a link.
    return QFileInfo(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()).absolutePath();
}

void copy_file_times(const QString &from, QFile &to)
{
    const QFileInfo source(from);
    to.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    to.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
}

} // namespace

QString installed_updater_path()
{
#ifdef _WIN32
    const QString name = u"VelloraUpdater.exe"_s;
#else
    const QString name = u"VelloraUpdater"_s;
#endif
    return QDir(application_folder()).filePath(name);
}

bool updater_is_available()
{
    return QFileInfo(installed_updater_path()).isFile();
}

QString quote_windows_argument(const QString &argument)
{
    // A non-empty argument with no space, tab or quote passes unchanged, e.g. C:\Apps\Vellora
    // stays as it is.
    if (!argument.isEmpty() && !argument.contains(u' ') && !argument.contains(u'\t') &&
        !argument.contains(u'"'))
        return argument;
    // Only empty arguments and those with blanks are enclosed in quotes; an argument whose only
    // special character is a quote is escaped but left unenclosed.
    const bool enclose = argument.isEmpty() || argument.contains(u' ') || argument.contains(u'\t');
    QString quoted = enclose ? u"\""_s : QString();
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Backslashes before a quote are doubled and one more escapes the quote: a\"b becomes
            // a\\\"b.
            quoted += QString(backslashes * 2 + 1, u'\\') + u'"';
        } else {
            // Backslashes not followed by a quote are literal and are copied as counted.
            quoted += QString(backslashes, u'\\') + c;
        }
        backslashes = 0;
    }
    // Backslashes before the closing quote are doubled; elsewhere they pass unchanged.
    quoted += QString(enclose ? backslashes * 2 : backslashes, u'\\');
    if (enclose)
        quoted += u'"';
    return quoted;
}

QString windows_command_line(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << quote_windows_argument(argument);
    return quoted.join(u' ');
}

void launch_update_installer(const UpdatePackageInfo &package, const QString &installed_version)
{
    if (!updater_is_available())
        throw UpdatePackageError(u"The updater is available only in the packaged Windows edition."_s);
    const QString folder = QDir(QDir::tempPath()).filePath(u"VelloraUpdater"_s);
    QDir().mkpath(folder);
    const QString suffix = QFileInfo(installed_updater_path()).suffix();
    // A new UUID in the name keeps each launch from overwriting an earlier copy that may still be
    // running.
    const QString copy =
        QDir(folder).filePath(u"VelloraUpdater-"_s + QUuid::createUuid().toString(QUuid::Id128) +
                              (suffix.isEmpty() ? QString() : u"."_s + suffix));
    if (!QFile::copy(installed_updater_path(), copy))
        throw UpdatePackageError(u"The updater could not be started.\n\n"_s +
                                 u"The installer could not be copied."_s);
    QFile copied(copy);
    // Copying the times is best effort: a copy that cannot be opened keeps the times the copy gave
    // it.
    if (copied.open(QIODevice::ReadWrite)) {
        copy_file_times(installed_updater_path(), copied);
        copied.close();
    }

    const QStringList arguments = {
        u"--patch"_s,           package.path,     u"--install-dir"_s,
        application_folder(),   u"--wait-pid"_s,  QString::number(QCoreApplication::applicationPid()),
        u"--current-version"_s, installed_version};
    QProcess process;
    process.setProgram(copy);
#ifdef _WIN32
    // The command line is quoted once, by the same rules the installer uses for its own hand-over.
    process.setNativeArguments(windows_command_line(arguments));
#else
    process.setArguments(arguments);
#endif
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A copy that failed to start is removed so it does not linger in the temporary folder.
    if (!process.startDetached()) {
        const QString error = process.errorString();
        QFile::remove(copy);
        throw UpdatePackageError(u"The updater could not be started.\n\n"_s + error);
    }
}

} // namespace vellora
