#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

struct zip;

namespace vellora {

// A ZIP archive opened for reading with libzip; closed (discarded) with the object.
class ZipReader
{
public:
    // Nothing when the file is not a ZIP archive libzip can open.
    static std::optional<ZipReader> open(const QString &path);
    ZipReader(ZipReader &&other) noexcept;
    ZipReader &operator=(ZipReader &&) = delete;
    ~ZipReader();

    QStringList names() const; // every member name of the directory, in order, repeats included

    struct Member
    {
        std::uint64_t index;
        std::uint64_t size; // uncompressed
        bool directory;
    };
    std::optional<Member> find(const QString &name) const;

    // Streams a member's decompressed content in chunks. Reading stops as soon as more than `limit`
    // bytes came out (a member that inflates beyond what it declares is never read to its end).
    enum class Read { Ok, Failed, TooLong };
    Read read(std::uint64_t index, const std::function<void(const char *, std::size_t)> &sink,
              std::uint64_t limit = UINT64_MAX, std::size_t chunk_size = 1 << 20) const;

private:
    explicit ZipReader(struct zip *archive) : archive_(archive) {}
    struct zip *archive_;
};

} // namespace vellora
