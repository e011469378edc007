// The update package reader over outside input. An input that starts like a ZIP file is the whole
// package; any other input is a manifest, packed with two payload members as a package would be,
// so that mutations of the JSON reach the manifest checks instead of the ZIP reader's refusal.
// Every failure must be an UpdatePackageError; a package that passes must extract to exactly the
// files it lists, each inside the destination.
#include "support/update_packages.h"
#include "update/update_package.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString write_package(const QTemporaryDir &dir, const QByteArray &input)
{
    const QString path = dir.filePath(QStringLiteral("update.zip"));
    if (input.startsWith("PK")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
            std::abort();
        return path;
    }
    vellora::test::ZipWriter zip;
    zip.add(QStringLiteral("update_manifest.json"), input);
    zip.add(QStringLiteral("payload/Vellora"), "new program");
    zip.add(QStringLiteral("payload/data/readme.txt"), "hello");
    if (!zip.write(path))
        std::abort();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir dir;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = write_package(dir, input);
    vellora::UpdatePackageInfo package;
    try {
        package = vellora::inspect_update_package(path, QStringLiteral("1.0.0"));
    } catch (const vellora::UpdatePackageError &) {
        return 0;
    }
    QTemporaryDir destination;
    try {
        vellora::extract_verified_payload(package, destination.path());
    } catch (const vellora::UpdatePackageError &) {
        return 0; // a member that differs from the manifest, found again while extracting
    }
    qsizetype written = 0;
    QDirIterator it(destination.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++written;
    }
    if (written != qsizetype(package.files.size()))
        std::abort();
    for (const vellora::UpdateFile &file : package.files) {
        const QFileInfo extracted(vellora::contained_path(destination.path(), file.path));
        if (!extracted.isFile() || extracted.size() != file.size)
            std::abort();
    }
    return 0;
}
