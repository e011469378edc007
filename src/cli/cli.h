#pragma once

#include <QStringList>

#include <stdexcept>
#include <string>

namespace vellora::cli {

// A command line the program cannot make sense of: exit status 2.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Each command returns its exit status (0 or 1); failures print the system's own message to
// standard error. Output is UTF-8.
int run_read(const QStringList &args);
int run_write(const QStringList &args);
int run_artwork(const QStringList &args);
int run_cue(const QStringList &args);
int run_lrc(const QStringList &args);
int run_m3u(const QStringList &args);
int run_update(const QStringList &args);
// write FILE... --tags-from-name PATTERN [--dry-run] / rename FILE... --pattern PATTERN [--dry-run]
int run_tags_from_name(const QStringList &args);
int run_rename(const QStringList &args);
int run_replaygain(const QStringList &args);

void print_line(const QString &text);
void print_line(const std::string &utf8);
void print_error(const QString &text);

} // namespace vellora::cli
