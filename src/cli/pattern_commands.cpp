// Tags from file names and names from tags by a user pattern, with the window's rules.
#include "cli/cli.h"

#include "core/batch_rename.h"
#include "core/errors.h"
#include "core/json_line.h"
#include "core/name_patterns.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"

#include <QFileInfo>

namespace vellora::cli {

using namespace Qt::StringLiterals;

namespace {

// Holds the files, the pattern and the dry-run flag parsed from a pattern command line.
struct PatternArguments
{
    QStringList files;
    QString pattern;
    bool dry_run = false;
};

// Options may stand anywhere among the files, and if the pattern option is repeated the last one
// wins; any other argument starting with "--" is rejected. At least one file and the pattern
// option are both required.
PatternArguments parse(const QStringList &args, const QString &pattern_option, const char *command)
{
    PatternArguments parsed;
    bool has_pattern = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--dry-run") {
            parsed.dry_run = true;
        } else if (args[i] == pattern_option) {
            if (i + 1 >= args.size())
                throw UsageError(pattern_option.toStdString() + " needs a pattern");
            parsed.pattern = args[++i];
            has_pattern = true;
        } else if (args[i].startsWith(u"--")) {
            throw UsageError("unknown option: " + args[i].toStdString());
        } else {
            parsed.files << args[i];
        }
    }
    if (parsed.files.isEmpty())
        throw UsageError(std::string(command) + " needs a file");
    if (!has_pattern)
        throw UsageError(std::string(command) + " needs " + pattern_option.toStdString());
    return parsed;
}

} // namespace

// Each file is handled on its own: a name that does not match, or a read or save failure, is
// reported, sets status 1 and moves on to the next file.
int run_tags_from_name(const QStringList &args)
{
    const PatternArguments parsed = parse(args, u"--tags-from-name"_s, "write");
    const TagsFromNamePattern pattern(parsed.pattern);
    int status = 0;
    for (const QString &file : parsed.files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        // The pattern is matched against the absolute path, not just the file name.
        const std::optional<TagValues> values = pattern.match(path);
        if (!values) {
            print_error(QFileInfo(file).fileName() + u": does not match the pattern"_s);
            status = 1;
            continue;
        }
        try {
            Track track = from_path(path);
            for (const auto &[key, value] : *values)
                track.set_tag_value(key, value);
            // With --dry-run the values are set only on the in-memory track, but the same JSON
            // line is still printed.
            if (!parsed.dry_run)
                save_track_tags(track);
            std::string line = "{\"path\":";
            append_json_string(line, track.path);
            line += ",\"values\":{";
            for (std::size_t i = 0; i < values->size(); ++i) {
                if (i > 0)
                    line += ',';
                append_json_string(line, (*values)[i].first);
                line += ':';
                // Each value is read back from the track after it is set, so the line shows what
                // the track actually stored, in the pattern's order.
                append_json_string(line, track.tag_value((*values)[i].first).toString());
            }
            line += "}}";
            print_line(line);
        } catch (const std::exception &error) {
            print_error(QFileInfo(file).fileName() + u": "_s + error_message(error));
            status = 1;
        }
    }
    return status;
}

// Every rename is planned and printed before any file moves. If any new name collides, nothing is
// moved, including files whose own rows are fine.
int run_rename(const QStringList &args)
{
    const PatternArguments parsed = parse(args, u"--pattern"_s, "rename");
    const NameFromTagsPattern pattern(parsed.pattern);
    std::vector<Track> tracks;
    tracks.reserve(std::size_t(parsed.files.size()));
    for (const QString &file : parsed.files)
        tracks.push_back(from_path(QFileInfo(file).absoluteFilePath()));
    std::vector<RenameInput> inputs;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        inputs.push_back({&tracks[i], qint64(i) + 1});
    const std::vector<RenamePlanRow> plan = plan_renames(inputs, pattern);

    std::vector<FileMove> moves;
    for (const RenamePlanRow &row : plan) {
        QString line = row.from + u" → "_s + row.to;
        QStringList notes;
        for (const NameFix fix : row.fixes)
            notes << name_fix_text(fix);
        // A collision note is placed ahead of the row's name-fix notes.
        if (!row.collision.isEmpty())
            notes.prepend(row.collision);
        if (!notes.isEmpty())
            line += u" ("_s + notes.join(u"; "_s) + u')';
        print_line(line);
        // Rows whose name stays the same are printed but not moved.
        if (row.changes())
            moves.push_back({row.from, row.to});
    }
    if (plan_has_collision(plan)) {
        print_error(u"Nothing was renamed: some new names collide."_s);
        return 1;
    }
    // Moves happen only here, after the collision check, so a dry run and a refused run print the
    // same rows.
    if (!parsed.dry_run)
        move_files_with_sidecars(moves);
    return 0;
}

} // namespace vellora::cli
