#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vellora {

inline constexpr int UPDATE_SCHEMA = 1;
inline constexpr char PRODUCT_ID[] = "Vellora";
inline constexpr char ARCHITECTURE[] = "windows-x64";
inline constexpr char MANIFEST_NAME[] = "update_manifest.json";
inline constexpr char PAYLOAD_PREFIX[] = "payload/";
inline constexpr int MAX_UPDATE_FILES = 20000;
inline constexpr std::int64_t MAX_UPDATE_BYTES = 2147483648LL;
// The largest manifest read: twenty thousand file entries take a few megabytes.
inline constexpr std::uint64_t MAX_MANIFEST_BYTES = 32ULL << 20;

// The one error of update packages and of the installer; its English message is shown unchanged.
class UpdatePackageError : public std::runtime_error
{
public:
    explicit UpdatePackageError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct UpdateFile
{
    QString path;   // normalised, "/"-separated
    QString sha256; // 64 upper-case hexadecimal digits
    std::int64_t size = 0;
};

struct UpdatePackageInfo
{
    QString path; // the package file, absolute
    QString from_version;
    QString to_version;
    std::vector<UpdateFile> files;
    QStringList remove;

    std::int64_t payload_size() const;
};

using Version = std::vector<std::uint64_t>;

// Two to four dot-separated runs of decimal digits. Throws UpdatePackageError.
Version parse_version(const QString &text);

// Backslashes become slashes; outer slashes, empty and "." segments go. Refuses empty text, a
// colon and ".." segments with UpdatePackageError("Unsafe update path: …").
QString normalize_relative_path(const QString &value);

// Checks a package against the installed version, every payload file's size and SHA-256 digest
// included. Throws UpdatePackageError with the first failure's message.
UpdatePackageInfo inspect_update_package(const QString &package_path, const QString &installed_version);

// Writes every payload file under `destination`, checking size and digest again.
void extract_verified_payload(const UpdatePackageInfo &package, const QString &destination);

// `root` joined with the relative path's segments and resolved, links included; refuses a result
// that is the root itself or lies outside it. Throws UpdatePackageError("Unsafe update path: …").
QString contained_path(const QString &root, const QString &relative);

// The absolute path with links resolved as far as the path exists; empty when a link on the way
// points nowhere.
QString resolve_existing_prefix(const QString &path);

} // namespace vellora
