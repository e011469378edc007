// VelloraUpdater: installs a verified update package into a Vellora installation, keeping a
// backup of every replaced or removed file and rolling back on failure.
#include "update/updater_launch.h"
#include "updater/command_line.h"
#include "updater/installer.h"
#include "updater/platform.h"
#include "vellora_version.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

using namespace vellora;
using namespace vellora::updater;
using namespace Qt::StringLiterals;

namespace {

// Writes the UTF-8 bytes straight to the C stream and flushes at once, so the text is out even
// when main returns right after.
void print_to(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

// With --silent the text goes to standard error (failures) or standard output; otherwise the
// platform shows it.
void message(const CommandLine &options, const QString &text, bool error)
{
    if (options.silent)
        print_to(error ? stderr : stdout, text + u'\n');
    else
        platform::show_message(text, error);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    bool help = false;
    // mid(1) drops the program path; --version counts only as the sole argument and is handled
    // before parse_command_line ever sees the list.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments == QStringList{u"--version"_s}) {
        print_to(stdout, QStringLiteral(VELLORA_VERSION_TEXT "\n"));
        return 0;
    }
    const std::optional<CommandLine> options = parse_command_line(arguments, error, help);
    if (help) {
        print_to(stdout, usage_text());
        return 0;
    }
    // A parse failure prints usage and the error to standard error and exits with 2, kept apart
    // from the 1 of a cancelled or failed update.
    if (!options) {
        print_to(stderr, usage_text() + u"VelloraUpdater: error: "_s + error + u'\n');
        return 2;
    }

    // The elevated flag keeps a relaunched copy from asking again; such a copy goes on to
    // apply_update even without administrator rights.
    if (is_protected_install(options->install_dir) && !platform::is_administrator() && !options->elevated) {
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        // When the relaunch starts, the elevated copy does the work and reports; this process
        // returns 0 without waiting for it.
        if (platform::relaunch_elevated(self, windows_command_line(elevated_arguments(*options))))
            return 0;
        message(*options, u"Administrator permission was not granted. The update was cancelled."_s, true);
        return 1;
    }

    try {
        ApplyOptions apply;
        apply.package = options->patch;
        apply.install_dir = options->install_dir;
        apply.current_version = options->current_version;
        apply.wait_pid = options->wait_pid;
        apply.backup_root = options->backup_root;
        // wait_timeout and before_step keep their defaults here.
        const QString version = apply_update(apply);
        message(*options,
                u"Vellora was updated to version %1.\n\nYou can now start Vellora again."_s.arg(version),
                false);
        return 0;
    } catch (const IncompleteRollbackError &failure) {
        message(*options,
                u"The update could not be applied, and not every file could be restored.\n\n"_s +
                    QString::fromUtf8(failure.what()),
                true);
        return 1;
    } catch (const std::exception &failure) {
        message(*options,
                u"The update could not be applied. Existing files were restored.\n\n"_s +
                    QString::fromUtf8(failure.what()),
                true);
        return 1;
    }
}
