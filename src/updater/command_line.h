#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vellora::updater {

struct CommandLine
{
    QString patch;
    QString install_dir;
    qint64 wait_pid = 0;
    QString current_version;
    QString backup_root;
    bool silent = false;
    bool elevated = false;
};

// Parses the options; `error` receives the usage error, `help` is set for -h/--help.
std::optional<CommandLine> parse_command_line(const QStringList &arguments, QString &error, bool &help);
QString usage_text();

// The arguments that hand the run over to an elevated copy, "--elevated" last.
QStringList elevated_arguments(const CommandLine &command_line);

} // namespace vellora::updater
