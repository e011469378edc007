/*
 * Builds update ZIP archives for tests from a PackageRecipe that holds the two versions, the
 * payload files and an optional removal list. manifest() derives the JSON manifest from those
 * fields, with each file listed by path, upper-case SHA-256 and byte size. zip() packs a given
 * manifest as update_manifest.json and puts every payload file under payload/. write() chains the
 * two. Because zip() takes the manifest as a parameter, a test can edit the JSON first so that the
 * manifest and the payload disagree on purpose.
 */
#pragma once
// Builds real update ZIP files for tests: a manifest and payload members, every part adjustable.

#include "support/zip_writer.h"

#include <QCryptographicHash>
#include <QDir>

#include <nlohmann/json.hpp>

namespace vellora::test {

using OrderedJson = nlohmann::ordered_json;

// Upper-case hex of the SHA-256 digest, always 64 characters, in the same form manifest() stores
// and the artwork tests compare against.
inline QString sha256_hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toUpper());
}

struct PackageRecipe
{
    QString from_version = QStringLiteral("1.0.0");
    QString to_version = QStringLiteral("1.1.0");
    std::vector<std::pair<QString, QByteArray>> files = {{QStringLiteral("Vellora"), "new program"},
                                                         {QStringLiteral("data/readme.txt"), "hello"}};
    QStringList remove;

    OrderedJson manifest() const
    {
        OrderedJson list = OrderedJson::array();
        for (const auto &[path, data] : files)
            list.push_back({{"path", path.toStdString()},
                            {"sha256", sha256_hex(data).toStdString()},
                            {"size", data.size()}});
        // ordered_json keeps keys in insertion order, so dump() writes schema, product,
        // architecture, versions and files in exactly this order.
        OrderedJson manifest{{"schema", 1},
                             {"product", "Vellora"},
                             {"architecture", "windows-x64"},
                             {"from_version", from_version.toStdString()},
                             {"to_version", to_version.toStdString()},
                             {"files", list}};
        // The "remove" key is written only when the list is non-empty; an empty list leaves it out
        // rather than writing [].
        if (!remove.isEmpty()) {
            OrderedJson items = OrderedJson::array();
            for (const QString &path : remove)
                items.push_back(path.toStdString());
            manifest["remove"] = items;
        }
        return manifest;
    }

    ZipWriter zip(const OrderedJson &manifest) const
    {
        ZipWriter writer;
        writer.add(QStringLiteral("update_manifest.json"), QByteArray::fromStdString(manifest.dump()));
        for (const auto &[path, data] : files)
            writer.add(QStringLiteral("payload/") + path, data);
        return writer;
    }

    // Returns the path it was given, so a test can build and name the archive in one expression.
    QString write(const QString &zip_path) const
    {
        zip(manifest()).write(zip_path);
        return zip_path;
    }
};

} // namespace vellora::test
