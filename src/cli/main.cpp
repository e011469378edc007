// vellora-cli: a headless front of Vellora's libraries for batch work and testing.
#include "cli/cli.h"
#include "core/cue_grammar.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "core/settings_keys.h"

#include "vellora_version.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>

namespace vellora::cli {

void print_line(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The bytes go out raw through stdio with no locale conversion, so the output stays UTF-8;
    // because the length is passed explicitly, embedded NULs are kept.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

void print_line(const std::string &utf8)
{
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

void print_error(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

} // namespace vellora::cli

namespace {

// The usage text is printed on standard output for --help, and on standard error for an unknown
// command or a usage error.
const char *const USAGE = R"(usage: vellora-cli COMMAND ...
  read [--filter QUERY] PATH...
  write FILE [--set KEY=VALUE]... [--filename NAME] [--pattern off|track_title|disc_track_title] [--row N]
  write FILE... --tags-from-name PATTERN [--dry-run]
  rename FILE... --pattern PATTERN [--dry-run]
  artwork show FILE [--extract DIR]
  artwork embed FILE IMAGE
  artwork remove FILE
  cue SHEET
  lrc FILE [--at MS] [--write OUT]
  m3u import FILE
  m3u export OUT PATH...
  update verify ZIP --installed VERSION
  update pack NEW_TREE --from VERSION --to VERSION [--old OLD_TREE] --out FILE.zip
  replaygain [--write] [--album] PATH...
  --version)";

} // namespace

int main(int argc, char *argv[])
{
    using namespace vellora::cli;
    vellora::report_file_size_limit_as_error();
    QCoreApplication app(argc, argv);
    vellora::set_application_identity();

    QStringList args = QCoreApplication::arguments().mid(1);
    // Lookup is exact and case-sensitive, so "Read" counts as an unknown command.
    const std::map<QString, std::function<int(const QStringList &)>> commands = {
        {QStringLiteral("read"), run_read},
        {QStringLiteral("write"), run_write},
        {QStringLiteral("artwork"), run_artwork},
        {QStringLiteral("cue"), run_cue},
        {QStringLiteral("lrc"), run_lrc},
        {QStringLiteral("m3u"), run_m3u},
        {QStringLiteral("update"), run_update},
        {QStringLiteral("rename"), run_rename},
        {QStringLiteral("replaygain"), run_replaygain},
    };
    if (args.isEmpty() || args.first() == u"--help" || args.first() == u"-h") {
        print_line(QString::fromUtf8(USAGE));
        // Running with no arguments is a usage error with status 2, while an explicit --help or -h
        // succeeds with status 0.
        return args.isEmpty() ? 2 : 0;
    }
    // --version is honoured only when it stands alone; "--version x" falls through to the command
    // lookup and fails as unknown.
    if (args.size() == 1 && args.first() == u"--version") {
        print_line(QStringLiteral(VELLORA_VERSION_TEXT));
        return 0;
    }
    // takeFirst removes the command name, so each handler receives only its own arguments.
    const auto command = commands.find(args.takeFirst());
    if (command == commands.end()) {
        print_error(QString::fromUtf8(USAGE));
        return 2;
    }
    try {
        // The exit status is 2 for a UsageError, printed with the usage text, and 1 for a cue
        // sheet error or any other std::exception; otherwise it is the handler's own status. The
        // cue sheet error is caught before std::exception so that its own message is printed.
        return command->second(args);
    } catch (const UsageError &error) {
        print_error(QString::fromUtf8(error.what()));
        print_error(QString::fromUtf8(USAGE));
        return 2;
    } catch (const vellora::CueSheetError &error) {
        print_error(error.message());
        return 1;
    } catch (const std::exception &error) {
        print_error(vellora::error_message(error));
        return 1;
    }
}
