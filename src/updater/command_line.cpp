/*
 * Turns the updater's arguments into a CommandLine, reporting the first usage error as text, and
 * rebuilds an argument list from a CommandLine for an elevated run. Options are matched exactly,
 * valued ones taking "--name value" or "--name=value"; --patch, --install-dir and
 * --current-version are required.
 */
#include "updater/command_line.h"

namespace vellora::updater {

using namespace Qt::StringLiterals;

QString usage_text()
{
    return u"usage: VelloraUpdater --patch PATCH --install-dir INSTALL_DIR --current-version "
           u"CURRENT_VERSION\n"
           "                      [--wait-pid WAIT_PID] [--backup-root BACKUP_ROOT] [--silent] [--elevated]\n"
           "       VelloraUpdater --version\n"
           "\n"
           "Applies a verified Vellora update package with backup and roll-back.\n"_s;
}

std::optional<CommandLine> parse_command_line(const QStringList &arguments, QString &error, bool &help)
{
    CommandLine result;
    help = false;
    bool has_patch = false, has_install = false, has_version = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Help stops parsing at once; arguments after it are never checked.
        if (argument == u"-h" || argument == u"--help") {
            help = true;
            return std::nullopt;
        }
        if (argument == u"--silent") {
            result.silent = true;
            continue;
        }
        if (argument == u"--elevated") {
            result.elevated = true;
            continue;
        }
        QString name = argument;
        QString value;
        bool inline_value = false;
        // Only a "--" argument is split, at its first "=": "--patch=a=b" gives the value "a=b",
        // while "-x=1" stays whole and is refused below.
        if (const qsizetype equals = argument.indexOf(u'='); argument.startsWith(u"--") && equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
            inline_value = true;
        }
        static const QStringList valued = {u"--patch"_s, u"--install-dir"_s, u"--wait-pid"_s,
                                           u"--current-version"_s, u"--backup-root"_s};
        // Positional values and unknown options alike end parsing with this error.
        if (!valued.contains(name)) {
            error = u"unrecognized arguments: "_s + argument;
            return std::nullopt;
        }
        if (!inline_value) {
            // The next argument is taken as the value whatever it is, so "--patch --silent" sets
            // the patch to "--silent".
            if (i + 1 >= arguments.size()) {
                error = u"argument %1: expected one argument"_s.arg(name);
                return std::nullopt;
            }
            value = arguments[++i];
        }
        // A repeated option keeps its last value.
        if (name == u"--patch") {
            result.patch = value;
            has_patch = true;
        } else if (name == u"--install-dir") {
            result.install_dir = value;
            has_install = true;
        } else if (name == u"--current-version") {
            result.current_version = value;
            has_version = true;
        } else if (name == u"--backup-root") {
            result.backup_root = value;
        } else {
            bool ok = false;
            // Surrounding blanks are trimmed, so " 42 " gives 42; any other non-number is an
            // error.
            result.wait_pid = value.trimmed().toLongLong(&ok);
            if (!ok) {
                error = u"argument --wait-pid: invalid int value: '%1'"_s.arg(value);
                return std::nullopt;
            }
        }
    }
    // Every missing required option is listed, in this fixed order, in one message.
    QStringList missing;
    if (!has_patch)
        missing << u"--patch"_s;
    if (!has_install)
        missing << u"--install-dir"_s;
    if (!has_version)
        missing << u"--current-version"_s;
    if (!missing.isEmpty()) {
        error = u"the following arguments are required: "_s + missing.join(u", "_s);
        return std::nullopt;
    }
    return result;
}

QStringList elevated_arguments(const CommandLine &command_line)
{
    // The wait id is always passed, 0 when none was given, which the installer skips waiting for;
    // an empty backup root is left out. "--elevated" is appended whatever the input's flag.
    QStringList arguments = {u"--patch"_s,           command_line.patch,
                             u"--install-dir"_s,     command_line.install_dir,
                             u"--wait-pid"_s,        QString::number(command_line.wait_pid),
                             u"--current-version"_s, command_line.current_version};
    if (!command_line.backup_root.isEmpty())
        arguments << u"--backup-root"_s << command_line.backup_root;
    if (command_line.silent)
        arguments << u"--silent"_s;
    arguments << u"--elevated"_s;
    return arguments;
}

} // namespace vellora::updater
