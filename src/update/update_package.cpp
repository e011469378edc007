/*
 * Checks an update ZIP before anything is installed, and later writes its payload to disk.
 * inspect_update_package reads the manifest member within a size bound and requires the expected
 * schema, product and architecture, a from-version equal to the installed one and a greater
 * to-version. For each listed file it normalises the path, keeps the running total under the byte
 * limit, and matches the archive member's size and SHA-256 against the listing.
 * extract_verified_payload takes that result, reopens the archive and writes each file through
 * contained_path, hashing it again as it goes. Path rules live in normalize_relative_path and
 * contained_path.
 */
#include "update/update_package.h"

#include "update/zip_reader.h"
#include "json/bounded_json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace vellora {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Every check in this file ends in this throw, so a function here either returns a complete result
// or none at all.
[[noreturn]] void fail(const QString &message)
{
    throw UpdatePackageError(message);
}

// Text of a manifest value: strings as they are, absent or null as empty text, other values in
// their JSON spelling.
QString text_of(const Json &object, const char *name)
{
    // A number given where text is expected becomes its JSON text. "from_version": 2 becomes "2",
    // which parse_version then refuses because it has no dot, and "path": 7 becomes the path "7".
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// A listed file size: a whole number of at least 0, or nothing. A whole number beyond 64 bits is
// a size all the same ("huge"), which only the limit on the total refuses.
struct ListedSize
{
    std::int64_t value = 0;
    bool huge = false;
};

std::optional<ListedSize> size_of(const Json &value)
{
    // Unsigned is tested first because nlohmann's is_number_integer is also true for unsigned
    // values. A value above INT64_MAX, such as 18446744073709551615, is marked huge here and never
    // reaches the signed branch.
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        return number > std::uint64_t(INT64_MAX) ? ListedSize{0, true}
                                                 : ListedSize{std::int64_t(number), false};
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>() < 0 ? std::nullopt
                                             : std::optional<ListedSize>({value.get<std::int64_t>(), false});
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Only whole, non-negative floats are sizes: 4096.0 gives 4096, while 4096.5, -1.0, NaN
        // and infinity are refused.
        if (!std::isfinite(number) || number != std::trunc(number) || number < 0)
            return std::nullopt;
        // The cut at 9.2e18 lies below INT64_MAX (about 9.22e18), so the conversion to int64
        // always stays in range; 1e19 becomes huge.
        return number >= 9.2e18 ? ListedSize{0, true} : ListedSize{std::int64_t(number), false};
    }
    if (value.is_string()) {
        // Surrounding spaces, one sign and leading zeros are allowed: " +0042 " gives the digits
        // 42. "000" still leaves "0", because the second group needs at least one digit.
        static const QRegularExpression whole(uR"(^\s*([+-]?)0*([0-9]+)\s*$)"_s);
        const QRegularExpressionMatch match = whole.match(QString::fromStdString(value.get<std::string>()));
        if (!match.hasMatch())
            return std::nullopt;
        const QString digits = match.captured(2);
        // A minus sign is accepted only before zero, so "-0" is size 0 and "-5" is refused.
        if (match.captured(1) == u"-" && digits != u"0")
            return std::nullopt;
        // Eighteen digits always fit in int64. Nineteen or more are marked huge, even when they
        // would fit, and the total check always refuses a huge size.
        if (digits.size() > 18)
            return ListedSize{0, true};
        return ListedSize{digits.toLongLong(), false};
    }
    return std::nullopt;
}

// 64 hexadecimal digits, nothing before or after.
bool is_sha256_text(const QString &text)
{
    // Only uppercase hexadecimal passes. The listed digest is uppercased before this test, so
    // lowercase digits in a manifest are accepted.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
           });
}

// Control characters never belong in a file name; a NUL would even cut the name short where the
// archive looks a member up, so that another member's content would be installed under this path.
// Direction overrides and isolates (U+202A to U+202E, U+2066 to U+2069) make a name read as another
// in every message and listing, and line and paragraph separators (U+2028, U+2029) break it apart:
// they are refused alike.
bool is_refused_character(QChar c)
{
    const char16_t u = c.unicode();
    return c.category() == QChar::Other_Control || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029;
}

bool has_control_character(const QString &text)
{
    return std::any_of(text.begin(), text.end(), is_refused_character);
}

// The text as a message can show it: control characters as \uXXXX escapes.
QString printable(const QString &text)
{
    QString shown;
    for (const QChar c : text)
        shown += is_refused_character(c)
                     ? u"\\u"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')
                     : QString(c);
    return shown;
}

ZipReader::Read member_digest(const ZipReader &zip, const ZipReader::Member &member, QByteArray &digest)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The member is streamed into the hash with its listed size as the read's bound. The digest is
    // uppercase hex, so it compares directly with the uppercased manifest digest. The read status
    // is handed back for the caller to judge.
    const ZipReader::Read read = zip.read(
        member.index,
        [&](const char *data, std::size_t size) { hash.addData(QByteArrayView(data, qsizetype(size))); },
        member.size);
    digest = hash.result().toHex().toUpper();
    return read;
}

} // namespace

std::int64_t UpdatePackageInfo::payload_size() const
{
    // For an inspected package this sum stays within MAX_UPDATE_BYTES, because inspection refuses
    // any file that would take the running total past it.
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
    // Backslashes become slashes and outer slashes are stripped, so "\bin\.\app.exe\" becomes
    // "bin/./app.exe". The segment pass below then turns that into "bin/app.exe".
    QString text = QString(value).replace(u'\\', u'/');
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    while (text.endsWith(u'/'))
        text.chop(1);
    // A colon is refused wherever it stands, which also rules out a drive prefix such as C: once
    // the leading slashes are gone. Refused characters appear escaped in the message.
    if (text.isEmpty() || text.contains(u':') || has_control_character(text))
        fail(u"Unsafe update path: "_s + printable(value));
    QStringList segments;
    // Empty and "." segments are dropped, so "a//b" and "a/./b" both give "a/b" and count as
    // duplicates of it. Any ".." is refused outright instead of being resolved.
    for (const QString &segment : text.split(u'/')) {
        if (segment == u"..")
            fail(u"Unsafe update path: "_s + value);
        if (!segment.isEmpty() && segment != u".")
            segments << segment;
    }
    // A path made only of dots and slashes, such as "./.", becomes ".", which names the tree's
    // root; contained_path refuses that as a target.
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
        // Example: for /opt/app/new/file where only /opt/app exists, the walk stops at /opt/app
        // with /new/file kept aside. The result is the canonical form of /opt/app, with its links
        // resolved, followed by /new/file.
        const qsizetype slash = existing.lastIndexOf(u'/');
        // When no prefix above the first level exists, the cleaned absolute path is returned
        // without resolving anything.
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
    // Trailing slashes are cut, except for a lone "/", so the path built below has exactly one
    // slash before each relative segment.
    while (root_resolved.size() > 1 && root_resolved.endsWith(u'/'))
        root_resolved.chop(1);
    QString joined = root_resolved;
    for (const QString &segment : relative.split(u'/'))
        joined += u'/' + segment;
    // A link inside the tree may point anywhere: resolve before testing.
    const QString target = resolve_existing_prefix(joined);
    if (root_resolved.isEmpty() || target.isEmpty())
        fail(u"Unsafe update path: "_s + relative);
    // The prefix ends in a slash, so a sibling such as /opt/app2 does not pass for the root
    // /opt/app. The target must also be longer than the prefix, so the root itself is never
    // accepted as a target.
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
    // Member names must be unique: the set built from the names has to be as large as the list.
    // With two members of one name, it would be unclear which content a lookup by name returns.
    if (QSet<QString>(names.begin(), names.end()).size() != names.size())
        fail(u"The update ZIP contains duplicate entries."_s);

    const auto manifest_member = zip->find(QString::fromLatin1(MANIFEST_NAME));
    if (!manifest_member)
        fail(u"update_manifest.json was not found in the update package."_s);
    // The declared size is checked before reading. The read is then bounded by that size, and a
    // TooLong result counts as too large as well.
    if (manifest_member->size > MAX_MANIFEST_BYTES)
        fail(u"The update manifest is too large."_s);
    QByteArray manifest_bytes;
    const ZipReader::Read manifest_read = zip->read(
        manifest_member->index,
        [&](const char *data, std::size_t size) { manifest_bytes.append(data, qsizetype(size)); },
        manifest_member->size);
    if (manifest_read == ZipReader::Read::TooLong)
        fail(u"The update manifest is too large."_s);
    const bool read = manifest_read == ZipReader::Read::Ok;
    if (manifest_bytes.startsWith("\xEF\xBB\xBF"))
        manifest_bytes.remove(0, 3);
    // Invalid UTF-8 does not survive a decode and re-encode unchanged, so any such byte makes the
    // manifest unreadable, just as a failed read does.
    const bool utf8 = QString::fromUtf8(manifest_bytes).toUtf8() == manifest_bytes;
    const Json manifest = read && utf8 ? parse_bounded_json<Json>(manifest_bytes.toStdString())
                                       : Json(Json::value_t::discarded);
    if (manifest.is_discarded())
        fail(u"The update manifest could not be read."_s);
    if (!manifest.is_object())
        fail(u"The update manifest has an invalid format."_s);

    const Json schema = manifest.value("schema", Json());
    // The schema is compared as a double, so integer and floating spellings of the same number
    // both pass. Text or a missing key fails the is_number test.
    if (!schema.is_number() || schema.get<double>() != UPDATE_SCHEMA)
        fail(u"This update format is not supported."_s);
    if (manifest.value("product", Json()) != PRODUCT_ID)
        fail(u"This update package is for a different product."_s);
    if (manifest.value("architecture", Json()) != ARCHITECTURE)
        fail(u"This update package is not for Windows x64."_s);

    const QString from_text = text_of(manifest, "from_version").trimmed();
    const QString to_text = text_of(manifest, "to_version").trimmed();
    const QString installed_text = installed_version.trimmed();
    // The installed version is parsed as well, so a malformed running version throws here just as
    // a malformed manifest version does.
    const Version installed = parse_version(installed_text);
    const Version from = parse_version(from_text);
    const Version to = parse_version(to_text);
    // The package must start from exactly the installed version. A package built for another
    // starting point is refused even when its target is newer.
    if (from != installed)
        fail(u"This package updates version %1, but the installed version is %2."_s.arg(from_text,
                                                                                        installed_text));
    if (!(to > installed))
        fail(u"The selected package is not newer than the installed version."_s);

    const Json files = manifest.value("files", Json());
    if (!files.is_array() || files.empty())
        fail(u"The update package does not contain any replacement files."_s);
    if (files.size() > std::size_t(MAX_UPDATE_FILES))
        fail(u"The update package contains too many files."_s);

    UpdatePackageInfo info;
    info.path = QFileInfo(package_path).absoluteFilePath();
    info.from_version = from_text;
    info.to_version = to_text;
    QSet<QString> seen;
    std::int64_t total = 0;
    for (const Json &entry : files) {
        if (!entry.is_object())
            fail(u"The update file list has an invalid format."_s);
        // Each path is normalised before the duplicate test, so two spellings of one file are
        // caught.
        const QString path = normalize_relative_path(text_of(entry, "path"));
        if (seen.contains(path))
            fail(u"Duplicate update path: "_s + path);
        seen.insert(path);
        const QString digest = text_of(entry, "sha256").toUpper();
        if (!is_sha256_text(digest))
            fail(u"Invalid SHA-256 value for %1."_s.arg(path));
        // A missing size counts as invalid; any form size_of accepts, such as "1024" written as
        // text, is taken.
        const std::optional<ListedSize> size = entry.contains("size") ? size_of(entry["size"]) : std::nullopt;
        if (!size)
            fail(u"Invalid file size for %1."_s.arg(path));
        // Compared before adding, so that no sum can overflow.
        if (size->huge || size->value > MAX_UPDATE_BYTES - total)
            fail(u"The update package is too large."_s);
        total += size->value;
        const auto member = zip->find(QString::fromLatin1(PAYLOAD_PREFIX) + path);
        if (!member)
            fail(u"Payload file is missing: "_s + path);
        // A directory member, or one whose stored size differs from the listed size, is refused
        // before any content is hashed.
        if (member->directory || member->size != std::uint64_t(size->value))
            fail(u"Payload size does not match: "_s + path);
        QByteArray actual;
        // Every failing case throws, so only Ok reaches the digest comparison below.
        switch (member_digest(*zip, *member, actual)) {
        case ZipReader::Read::Failed:
            fail(u"Payload file could not be read: "_s + path);
        case ZipReader::Read::TooLong:
            fail(u"Payload size does not match: "_s + path);
        case ZipReader::Read::Ok:
            break;
        }
        if (actual != digest.toLatin1())
            fail(u"Payload verification failed: "_s + path);
        info.files.push_back({path, digest, size->value});
    }

    if (manifest.contains("remove")) {
        const Json &remove = manifest["remove"];
        if (!remove.is_array())
            fail(u"The obsolete-file list has an invalid format."_s);
        for (const Json &item : remove) {
            // Removal entries follow the same text rules as file paths: a number becomes its JSON
            // text, and null becomes empty, which normalize_relative_path refuses.
            const QString path =
                normalize_relative_path(item.is_string() ? QString::fromStdString(item.get<std::string>())
                                        : item.is_null() ? QString()
                                                         : QString::fromStdString(item.dump()));
            // The set shared with the file paths refuses both a repeated removal and a removal of
            // a path the package also installs.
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
    // Inspection creates nothing on disk. The destination folder, with any missing parents, is
    // made only here.
    if (!QDir().mkpath(destination))
        fail(u"The update files could not be extracted to "_s + destination);
    // The archive is opened again from the path recorded at inspection, and each member is hashed
    // anew below. Content that differs from what was inspected is therefore caught while it is
    // written.
    const std::optional<ZipReader> zip = ZipReader::open(package.path);
    if (!zip)
        fail(u"The selected file is not a valid update ZIP."_s);
    for (const UpdateFile &file : package.files) {
        // A target that resolves outside the destination throws before anything is written for
        // that file.
        const QString target = contained_path(destination, file.path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        const auto member = zip->find(QString::fromLatin1(PAYLOAD_PREFIX) + file.path);
        QFile out(target);
        if (!member || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(u"Payload verification failed: "_s + file.path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        std::int64_t count = 0;
        bool written = true;
        // The read is bounded by the listed size. The hash, the byte count and the write result
        // are all gathered in one pass over the member's data.
        const ZipReader::Read read = zip->read(
            member->index,
            [&](const char *data, std::size_t size) {
                hash.addData(QByteArrayView(data, qsizetype(size)));
                count += std::int64_t(size);
                written = written && out.write(data, qint64(size)) == qint64(size);
            },
            std::uint64_t(file.size));
        // Flushing before the close brings a buffered write failure out here, and its error text
        // is captured while the file is still open.
        written = out.flush() && written;
        const QString write_error = out.errorString();
        out.close();
        // A full disk is the system's failure, not the package's: say so.
        if (!written)
            fail(u"The update files could not be written (%1): %2"_s.arg(write_error, target));
        // A short read, a long read or a digest that differs from the inspected one is refused
        // after the file's bytes were written.
        if (read != ZipReader::Read::Ok || count != file.size ||
            hash.result().toHex().toUpper() != file.sha256.toLatin1())
            fail(u"Payload verification failed: "_s + file.path);
    }
}

} // namespace vellora
