#include "update/update_package.h"

#include "update/zip_reader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

namespace vellora {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw UpdatePackageError(message);
}

// Text of a manifest value: strings as they are, absent or null as empty text, other values in
// their JSON spelling.
QString text_of(const Json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

std::optional<std::int64_t> size_of(const Json &value)
{
    if (value.is_number_integer())
        return value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                   ? std::nullopt
                   : std::optional<std::int64_t>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (number == double(std::int64_t(number)))
            return std::int64_t(number);
        return std::nullopt;
    }
    if (value.is_string()) {
        static const QRegularExpression whole(uR"(^\s*[+-]?[0-9]+\s*$)"_s);
        const QString text = QString::fromStdString(value.get<std::string>());
        if (!whole.match(text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 number = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(number) : std::nullopt;
    }
    return std::nullopt;
}

bool member_digest(const ZipReader &zip, std::uint64_t index, QByteArray &digest)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const bool ok = zip.read(index, [&](const char *data, std::size_t size) { hash.addData(QByteArrayView(data, qsizetype(size))); });
    digest = hash.result().toHex().toUpper();
    return ok;
}

} // namespace

std::int64_t UpdatePackageInfo::payload_size() const
{
    std::int64_t sum = 0;
    for (const UpdateFile &file : files)
        sum += file.size;
    return sum;
}

Version parse_version(const QString &text)
{
    static const QRegularExpression pattern(uR"(^[0-9]+(\.[0-9]+){1,3}$)"_s);
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        fail(u"Invalid version number: "_s + (trimmed.isEmpty() ? u"(empty)"_s : trimmed));
    Version version;
    for (const QString &part : trimmed.split(u'.')) {
        bool ok = false;
        const quint64 value = part.toULongLong(&ok);
        if (!ok) // more digits than 64 bits hold
            fail(u"Invalid version number: "_s + trimmed);
        version.push_back(value);
    }
    return version;
}

QString normalize_relative_path(const QString &value)
{
    QString text = QString(value).replace(u'\\', u'/');
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    while (text.endsWith(u'/'))
        text.chop(1);
    if (text.isEmpty() || text.contains(u':'))
        fail(u"Unsafe update path: "_s + value);
    QStringList segments;
    for (const QString &segment : text.split(u'/')) {
        if (segment == u"..")
            fail(u"Unsafe update path: "_s + value);
        if (!segment.isEmpty() && segment != u".")
            segments << segment;
    }
    return segments.isEmpty() ? u"."_s : segments.join(u'/');
}

QString resolve_existing_prefix(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString existing = absolute;
    QString missing;
    // Walk up to the longest prefix that exists; a dangling link counts as existing, so that it
    // is examined (and refused) rather than looked through.
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return absolute;
        missing.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return {}; // a link whose target does not exist cannot be resolved
    return QDir::cleanPath(canonical + missing);
}

QString contained_path(const QString &root, const QString &relative)
{
    QString root_resolved = resolve_existing_prefix(root);
    while (root_resolved.size() > 1 && root_resolved.endsWith(u'/'))
        root_resolved.chop(1);
    QString joined = root_resolved;
    for (const QString &segment : relative.split(u'/'))
        joined += u'/' + segment;
    // A link inside the tree may point anywhere: resolve before testing.
    const QString target = resolve_existing_prefix(joined);
    if (root_resolved.isEmpty() || target.isEmpty())
        fail(u"Unsafe update path: "_s + relative);
    const QString prefix = root_resolved == u"/" ? root_resolved : root_resolved + u'/';
    if (!target.startsWith(prefix) || target.size() <= prefix.size())
        fail(u"Unsafe update path: "_s + relative);
    return target;
}

UpdatePackageInfo inspect_update_package(const QString &package_path, const QString &installed_version)
{
    if (!QFileInfo(package_path).isFile())
        fail(u"The selected update package does not exist."_s);
    const std::optional<ZipReader> zip = ZipReader::open(package_path);
    if (!zip)
        fail(u"The selected file is not a valid update ZIP."_s);
    const QStringList names = zip->names();
    if (QSet<QString>(names.begin(), names.end()).size() != names.size())
        fail(u"The update ZIP contains duplicate entries."_s);

    const auto manifest_member = zip->find(QString::fromLatin1(MANIFEST_NAME));
    if (!manifest_member)
        fail(u"update_manifest.json was not found in the update package."_s);
    QByteArray manifest_bytes;
    const bool read = zip->read(manifest_member->index, [&](const char *data, std::size_t size) {
        manifest_bytes.append(data, qsizetype(size));
    });
    if (manifest_bytes.startsWith("\xEF\xBB\xBF"))
        manifest_bytes.remove(0, 3);
    const bool utf8 = QString::fromUtf8(manifest_bytes).toUtf8() == manifest_bytes;
    const Json manifest = read && utf8 ? Json::parse(manifest_bytes.toStdString(), nullptr, false) : Json(Json::value_t::discarded);
    if (manifest.is_discarded())
        fail(u"The update manifest could not be read."_s);
    if (!manifest.is_object())
        fail(u"The update manifest has an invalid format."_s);

    const Json schema = manifest.value("schema", Json());
    if (!schema.is_number() || schema.get<double>() != UPDATE_SCHEMA)
        fail(u"This update format is not supported."_s);
    if (manifest.value("product", Json()) != PRODUCT_ID)
        fail(u"This update package is for a different product."_s);
    if (manifest.value("architecture", Json()) != ARCHITECTURE)
        fail(u"This update package is not for Windows x64."_s);

    const QString from_text = text_of(manifest, "from_version").trimmed();
    const QString to_text = text_of(manifest, "to_version").trimmed();
    const QString installed_text = installed_version.trimmed();
    const Version installed = parse_version(installed_text);
    const Version from = parse_version(from_text);
    const Version to = parse_version(to_text);
    if (from != installed)
        fail(u"This package updates version %1, but the installed version is %2."_s.arg(from_text, installed_text));
    if (!(to > installed))
        fail(u"The selected package is not newer than the installed version."_s);

    const Json files = manifest.value("files", Json());
    if (!files.is_array() || files.empty())
        fail(u"The update package does not contain any replacement files."_s);
    if (files.size() > std::size_t(MAX_UPDATE_FILES))
        fail(u"The update package contains too many files."_s);

    static const QRegularExpression hex(uR"(^[0-9A-F]{64}$)"_s);
    UpdatePackageInfo info;
    info.path = QFileInfo(package_path).absoluteFilePath();
    info.from_version = from_text;
    info.to_version = to_text;
    QSet<QString> seen;
    std::int64_t total = 0;
    for (const Json &entry : files) {
        if (!entry.is_object())
            fail(u"The update file list has an invalid format."_s);
        const QString path = normalize_relative_path(text_of(entry, "path"));
        if (seen.contains(path))
            fail(u"Duplicate update path: "_s + path);
        seen.insert(path);
        const QString digest = text_of(entry, "sha256").toUpper();
        if (!hex.match(digest).hasMatch())
            fail(u"Invalid SHA-256 value for %1."_s.arg(path));
        const std::optional<std::int64_t> size = entry.contains("size") ? size_of(entry["size"]) : std::nullopt;
        if (!size || *size < 0)
            fail(u"Invalid file size for %1."_s.arg(path));
        total += *size;
        if (total > MAX_UPDATE_BYTES)
            fail(u"The update package is too large."_s);
        const auto member = zip->find(QString::fromLatin1(PAYLOAD_PREFIX) + path);
        if (!member)
            fail(u"Payload file is missing: "_s + path);
        if (member->directory || member->size != std::uint64_t(*size))
            fail(u"Payload size does not match: "_s + path);
        QByteArray actual;
        if (!member_digest(*zip, member->index, actual))
            fail(u"Payload file could not be read: "_s + path);
        if (actual != digest.toLatin1())
            fail(u"Payload verification failed: "_s + path);
        info.files.push_back({path, digest, *size});
    }

    if (manifest.contains("remove")) {
        const Json &remove = manifest["remove"];
        if (!remove.is_array())
            fail(u"The obsolete-file list has an invalid format."_s);
        for (const Json &item : remove) {
            const QString path = normalize_relative_path(item.is_string() ? QString::fromStdString(item.get<std::string>())
                                                         : item.is_null() ? QString()
                                                                          : QString::fromStdString(item.dump()));
            if (seen.contains(path))
                fail(u"Conflicting update path: "_s + path);
            seen.insert(path);
            info.remove << path;
        }
    }
    return info;
}

void extract_verified_payload(const UpdatePackageInfo &package, const QString &destination)
{
    if (!QDir().mkpath(destination))
        fail(u"The update files could not be extracted to "_s + destination);
    const std::optional<ZipReader> zip = ZipReader::open(package.path);
    if (!zip)
        fail(u"The selected file is not a valid update ZIP."_s);
    for (const UpdateFile &file : package.files) {
        const QString target = contained_path(destination, file.path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        const auto member = zip->find(QString::fromLatin1(PAYLOAD_PREFIX) + file.path);
        QFile out(target);
        if (!member || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(u"Payload verification failed: "_s + file.path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        std::int64_t count = 0;
        bool written = true;
        const bool read = zip->read(member->index, [&](const char *data, std::size_t size) {
            hash.addData(QByteArrayView(data, qsizetype(size)));
            count += std::int64_t(size);
            written = written && out.write(data, qint64(size)) == qint64(size);
        });
        out.close();
        if (!read || !written || count != file.size || hash.result().toHex().toUpper() != file.sha256.toLatin1())
            fail(u"Payload verification failed: "_s + file.path);
    }
}

} // namespace vellora
