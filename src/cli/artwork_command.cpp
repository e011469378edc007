/*
 * Implements the artwork command. The show action reads a file's embedded picture and prints its
 * MIME type, byte size and extension as one JSON line, and it can also write the picture into a
 * folder. The embed and remove actions pass straight to the tag library, and remove prints
 * "removed" or "none" according to its result.
 */
#include "cli/cli.h"

#include "core/file_names.h"
#include "core/image_types.h"
#include "core/text_util.h"
#include "tags/artwork.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vellora::cli {

namespace {

int show(const QStringList &args)
{
    // Accepts exactly one file, or a file followed by --extract and a folder; any other count or
    // order of arguments is a usage error.
    if (args.size() != 1 && !(args.size() == 3 && args[1] == u"--extract"))
        throw UsageError("artwork show FILE [--extract DIR]");
    // No picture: nothing printed, status 1; a file that cannot be read also says why.
    QString failure;
    const std::optional<Artwork> artwork = read_artwork(args[0], &failure);
    if (!failure.isEmpty())
        print_error(failure);
    if (!artwork)
        return 1;
    const QString extension = artwork_file_extension(artwork->data, artwork->mime);
    print_line(to_qstring(Json{{"mime", artwork->mime.toStdString()},
                               {"size", artwork->data.size()},
                               {"extension", extension.toStdString()}}
                              .dump()));
    if (args.size() == 3) {
        // Named as a drag-out names it: the audio file's stem and the picture's real type.
        QString stem = file_stem(QFileInfo(args[0]).fileName()).trimmed();
        if (stem.isEmpty())
            stem = QStringLiteral("artwork");
        // QSaveFile replaces the target only on commit, so a failed write leaves no partial
        // picture behind; a file of the same name already in the folder is replaced.
        QSaveFile out(QDir(args[2]).filePath(stem + extension));
        if (!out.open(QIODevice::WriteOnly) || out.write(artwork->data) != artwork->data.size() ||
            !out.commit()) {
            print_error(out.errorString());
            return 1;
        }
    }
    return 0;
}

} // namespace

int run_artwork(const QStringList &args)
{
    const QString action = args.value(0);
    const QStringList rest = args.mid(1);
    if (action == u"show")
        return show(rest);
    if (action == u"embed" && rest.size() == 2) {
        embed_artwork(rest[0], rest[1]);
        return 0;
    }
    if (action == u"remove" && rest.size() == 1) {
        print_line(remove_artwork(rest[0]) ? QStringLiteral("removed") : QStringLiteral("none"));
        return 0;
    }
    throw UsageError("artwork show|embed|remove ...");
}

} // namespace vellora::cli
