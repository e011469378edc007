/*
 * Wraps a libzip archive handle. open hands the handle to a move-only ZipReader, names and find
 * look members up, and read streams a member's decompressed bytes to a callback under a byte
 * limit. The destructor discards the archive; a moved-from reader holds null and discards nothing.
 */
#include "update/zip_reader.h"

#include <QFile>

#include <vector>
#include <zip.h>

namespace vellora {

std::optional<ZipReader> ZipReader::open(const QString &path)
{
    int error = 0;
    // libzip's error code is not passed on; any failure to open gives nothing.
    struct zip *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return std::nullopt;
    return ZipReader(archive);
}

ZipReader::ZipReader(ZipReader &&other) noexcept : archive_(std::exchange(other.archive_, nullptr))
{
}

ZipReader::~ZipReader()
{
    if (archive_)
        zip_discard(archive_);
}

QStringList ZipReader::names() const
{
    QStringList result;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // A name libzip cannot return is kept as an empty string, so positions in the list still
        // match entry indices.
        result << (name ? QString::fromUtf8(name) : QString());
    }
    return result;
}

std::optional<ZipReader::Member> ZipReader::find(const QString &name) const
{
    const zip_int64_t index = zip_name_locate(archive_, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &stat) != 0)
        return std::nullopt;
    // Either the requested name or the stored one ending in "/" marks a directory.
    const bool directory =
        name.endsWith(u'/') || (stat.valid & ZIP_STAT_NAME && QByteArray(stat.name).endsWith('/'));
    return Member{zip_uint64_t(index), (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0, directory};
}

ZipReader::Read ZipReader::read(std::uint64_t index,
                                const std::function<void(const char *, std::size_t)> &sink,
                                std::uint64_t limit, std::size_t chunk_size) const
{
    zip_file_t *file = zip_fopen_index(archive_, index, 0);
    if (!file)
        return Read::Failed;
    std::vector<char> buffer(chunk_size);
    Read result = Read::Ok;
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            result = Read::Failed;
            break;
        }
        if (got == 0)
            break;
        total += std::uint64_t(got);
        // The limit is checked before the sink is called, so it never receives bytes past the
        // limit: with limit 100 and chunks of 64, the second chunk brings the total to 128 and is
        // dropped.
        if (total > limit) {
            result = Read::TooLong;
            break;
        }
        sink(buffer.data(), std::size_t(got));
    }
    // Closing reports a CRC mismatch detected at the end of the member.
    if (zip_fclose(file) != 0 && result == Read::Ok)
        result = Read::Failed;
    return result;
}

} // namespace vellora
