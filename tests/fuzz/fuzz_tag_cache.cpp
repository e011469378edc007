// tags.cache as read at start: any bytes are either refused whole or give entries that decode, or
// are refused, without a crash; an entry that decodes encodes to bytes that decode to the same.
// The first input byte chooses whether the checksum is fixed up, so that the fuzzer gets past it
// to the entries (a stored checksum is something it could hardly ever guess).
#include "tags/tag_cache.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if ((data[0] & 1) && bytes.size() >= 4) {
        const qsizetype body = bytes.size() - 4;
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(body)));
        for (int i = 0; i < 4; ++i)
            bytes[body + i] = char((crc >> (8 * i)) & 0xff);
    }
    const std::optional<QHash<QString, QByteArray>> entries = vellora::TagCache::parse(bytes);
    if (!entries)
        return 0;
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        const std::optional<vellora::TagCache::Entry> entry = vellora::TagCache::decode(it.key(), it.value());
        if (!entry)
            continue;
        const QByteArray encoded = vellora::TagCache::encode(it.key(), *entry);
        const std::optional<vellora::TagCache::Entry> again = vellora::TagCache::decode(it.key(), encoded);
        if (!again || vellora::TagCache::encode(it.key(), *again) != encoded)
            std::abort();
    }
    return 0;
}
