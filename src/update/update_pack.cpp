#include "update/update_pack.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <zip.h>

namespace vellora {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw UpdatePackageError(message);
}

// Every regular file below `root` as a normalised relative path, sorted so that the same tree
// always gives the same package. A link is refused: the package format has no links, and
// following one could pack files from outside the tree.
QStringList tree_files(const QString &root)
{
    const QFileInfo info(root);
    if (!info.isDir())
        fail(u"The installation folder does not exist: "_s + root);
    QStringList files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString relative = base.relativeFilePath(entry.filePath());
        if (entry.isSymLink())
            fail(u"Links cannot be packed: "_s + relative);
        if (entry.isFile())
            files << normalize_relative_path(relative);
        else if (!entry.isDir())
            fail(u"Only regular files can be packed: "_s + relative);
    }
    std::sort(files.begin(), files.end());
    return files;
}

QString file_sha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString() + u": "_s + path);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 count = file.read(chunk.data(), chunk.size());
        if (count < 0)
            fail(file.errorString() + u": "_s + path);
        if (count == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), count));
    }
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

struct ZipDiscard
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

void add_member(zip_t *archive, const QString &name, zip_source_t *source)
{
    if (!source)
        fail(u"The update package could not be written: "_s + QString::fromUtf8(zip_strerror(archive)));
    if (zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        fail(u"The update package could not be written: "_s + QString::fromUtf8(zip_strerror(archive)));
    }
}

} // namespace

UpdatePackageInfo make_update_package(const UpdatePackRequest &request)
{
    const QString from_version = request.from_version.trimmed();
    const QString to_version = request.to_version.trimmed();
    if (!(parse_version(to_version) > parse_version(from_version)))
        fail(u"The new version %1 is not greater than %2."_s.arg(to_version, from_version));

    const QStringList paths = tree_files(request.new_tree);
    if (paths.isEmpty())
        fail(u"The update package does not contain any replacement files."_s);
    if (paths.size() > MAX_UPDATE_FILES)
        fail(u"The update package contains too many files."_s);

    const QDir new_root(request.new_tree);
    Json files = Json::array();
    std::int64_t total = 0;
    for (const QString &path : paths) {
        const QString source = new_root.filePath(path);
        const std::int64_t size = QFileInfo(source).size();
        total += size;
        if (total > MAX_UPDATE_BYTES)
            fail(u"The update package is too large."_s);
        files.push_back(
            {{"path", path.toStdString()}, {"sha256", file_sha256(source).toStdString()}, {"size", size}});
    }

    Json manifest{{"schema", UPDATE_SCHEMA},
                  {"product", PRODUCT_ID},
                  {"architecture", ARCHITECTURE},
                  {"from_version", from_version.toStdString()},
                  {"to_version", to_version.toStdString()},
                  {"files", files}};
    if (!request.old_tree.isEmpty()) {
        // The old files the new tree lacks. One that differs from a new file only in letter case is
        // kept: on Windows both names are one file, which the new file replaces, and deleting the
        // old name afterwards would delete the new file.
        QSet<QString> folded;
        for (const QString &path : paths)
            folded.insert(path.toCaseFolded());
        Json remove = Json::array();
        for (const QString &path : tree_files(request.old_tree)) {
            if (!folded.contains(path.toCaseFolded()))
                remove.push_back(path.toStdString());
        }
        manifest["remove"] = remove;
    }

    // libzip writes the archive to a temporary file beside the target and renames it at the end, so
    // a failed run never leaves a half-written package under the target's name.
    const QString output = QFileInfo(request.output).absoluteFilePath();
    if (QFileInfo(output).isDir())
        fail(u"The update package could not be written: "_s + output + u" is a folder"_s);
    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(QFile::encodeName(output).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t failure;
        zip_error_init_with_code(&failure, error);
        const QString message = QString::fromUtf8(zip_error_strerror(&failure));
        zip_error_fini(&failure);
        fail(u"The update package could not be written: "_s + message + u": "_s + output);
    }
    const std::string manifest_text = manifest.dump(2, ' ', false) + '\n';
    // The buffer source copies nothing: the text lives until zip_close below has written it.
    add_member(archive.get(), QString::fromLatin1(MANIFEST_NAME),
               zip_source_buffer(archive.get(), manifest_text.data(), manifest_text.size(), 0));
    for (const QString &path : paths) {
        add_member(
            archive.get(), QString::fromLatin1(PAYLOAD_PREFIX) + path,
            zip_source_file(archive.get(), QFile::encodeName(new_root.filePath(path)).constData(), 0, -1));
    }
    if (zip_close(archive.get()) < 0)
        fail(u"The update package could not be written: "_s + QString::fromUtf8(zip_strerror(archive.get())));
    archive.release(); // zip_close freed it

    // What was written is checked as an installer will check it: a file that changed while it was
    // being packed, for one, fails here rather than on the user's machine.
    return inspect_update_package(output, from_version);
}

} // namespace vellora
