/*
 * Runs the "write" subcommand. It loads the track of one file, applies --set tag values and an
 * optional new file name, prepares the track for saving by row and file name pattern, saves it and
 * prints what save_track_tags returns. Options follow the file in option/value pairs and may come
 * in any order.
 */
#include "cli/cli.h"

#include "core/file_names.h"
#include "core/settings_keys.h"
#include "core/tag_schema.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"

#include <QFileInfo>

namespace vellora::cli {

int run_write(const QStringList &args)
{
    // This check runs first, so --tags-from-name anywhere hands the whole argument list to
    // run_tags_from_name.
    if (args.contains(QStringLiteral("--tags-from-name")))
        return run_tags_from_name(args);
    if (args.isEmpty())
        throw UsageError("write needs a file");
    const QString file = args.first();
    QList<std::pair<QString, QString>> values;
    QString filename;
    QString pattern = QStringLiteral("off");
    qint64 row = 0;

    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &option = args[i];
        // Every option takes a value, so an option in last place is refused before the value is
        // read.
        if (i + 1 >= args.size())
            throw UsageError(option.toStdString() + " needs a value");
        const QString value = args[++i];
        if (option == u"--set") {
            // Only the first '=' splits the pair, so "artist=A=B" gives key "artist" and value
            // "A=B". Without an '=', equals is -1 and the check below refuses it.
            const qsizetype equals = value.indexOf(u'=');
            const QString key = value.left(equals);
            if (equals < 0 || !is_tag_key(key))
                throw UsageError("--set takes KEY=VALUE with a tag key, not: " + value.toStdString());
            values.append({key, value.mid(equals + 1)});
        } else if (option == u"--filename") {
            filename = value;
        } else if (option == u"--pattern") {
            if (!FILENAME_PATTERNS.contains(value))
                throw UsageError("--pattern takes off, track_title or disc_track_title");
            pattern = value;
        } else if (option == u"--row") {
            bool ok = false;
            // row defaults to 0 when --row is not given. A negative or non-numeric value is
            // refused.
            row = value.toLongLong(&ok);
            if (!ok || row < 0)
                throw UsageError("--row takes a row number from 0");
        } else {
            throw UsageError("unknown option: " + option.toStdString());
        }
    }

    // Tags are set in the order given. prepare_track_for_save runs last, so for a non-CUE track
    // any pattern other than "off" replaces a name given with --filename.
    Track track = from_path(file);
    for (const auto &[key, value] : values)
        track.set_tag_value(key, value);
    if (!filename.isEmpty())
        track.filename = filename;
    prepare_track_for_save(track, row, pattern);
    print_line(save_track_tags(track));
    return 0;
}

} // namespace vellora::cli
