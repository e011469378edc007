/*
 * Walks the chunks of a RIFF WAVE or FORM AIFF/AIFC file the way a reader that trusts the size
 * fields would. It fills a ChunkLayout with where the first audio chunk lies and whether the
 * declared sizes reach past the file.
 */
#include "tags/chunk_layout.h"

#include <QFile>

namespace vellora {

namespace {

// Reads a four-byte size at `bytes`: the bytes 00 00 01 00 give 256 big-endian (AIFF) and 65536
// little-endian (WAVE).
quint32 size_field(const char *bytes, bool big_endian)
{
    const auto b = [&](int i) { return quint32(static_cast<unsigned char>(bytes[i])); };
    return big_endian ? (b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3))
                      : (b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0));
}

} // namespace

ChunkLayout read_chunk_layout(const QString &path)
{
    ChunkLayout layout;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return layout;
    layout.file_size = file.size();
    const QByteArray header = file.read(12);
    if (header.size() < 12)
        return layout;
    bool big_endian = false;
    QByteArray audio_id;
    if (header.startsWith("RIFF") && header.mid(8, 4) == "WAVE") {
        audio_id = "data";
    } else if (header.startsWith("FORM") && (header.mid(8, 4) == "AIFF" || header.mid(8, 4) == "AIFC")) {
        big_endian = true;
        audio_id = "SSND";
    } else {
        return layout;
    }
    layout.recognised = true;
    // The size field leaves out the eight bytes of ID and size before it, so they are added back.
    layout.declared_end = 8 + qint64(size_field(header.constData() + 4, big_endian));
    layout.container_beyond_file = layout.declared_end > layout.file_size;

    // Chunks follow one another, each padded to an even length, up to the end of the container or
    // of the file, whichever comes first.
    const qint64 walk_end = qMin(layout.declared_end, layout.file_size);
    qint64 offset = 12;
    while (offset + 8 <= walk_end) {
        if (!file.seek(offset))
            break;
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            break;
        const qint64 size = size_field(chunk.constData() + 4, big_endian);
        const qint64 end = offset + 8 + size;
        // Only the first audio chunk met is recorded; later ones are walked past.
        if (chunk.startsWith(audio_id) && layout.audio_offset < 0) {
            layout.audio_offset = offset;
            layout.audio_size = size;
            layout.audio_beyond_file = end > layout.file_size;
            layout.audio_beyond_container = end > layout.declared_end;
        }
        // An odd size is followed by one pad byte: a chunk of size 5 at offset 12 ends at 25, and
        // the next header is read at 26.
        offset = end + (size & 1);
    }
    return layout;
}

} // namespace vellora
