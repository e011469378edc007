/*
 * Writes ZIP archives byte by byte, so tests can build archives no ordinary archiver would, such
 * as repeated names, false sizes, wrong CRCs or mislabelled compression. add() queues Members in
 * order. write() then emits, for each member, a local header followed by its raw data, collects a
 * matching central directory record, and ends with the end-of-central-directory record that points
 * back at that directory. raw_deflate supplies compressed bytes that a test can place in a member
 * whose method is 8.
 */
#pragma once
// A minimal ZIP writer for tests: stored members, exact control over names (repeats allowed),
// declared sizes and raw member bytes, which real archivers refuse to produce.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>
#include <zlib.h>

namespace vellora::test {

// Raw deflate data (no zlib header), as ZIP members hold it.
inline QByteArray raw_deflate(const QByteArray &data)
{
    z_stream stream{};
    // A windowBits of -15 selects raw deflate with no zlib header or Adler trailer, which is the
    // form a ZIP member holds; level 9 gives the best compression.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is the largest output deflate can produce for this input, so the single
    // Z_FINISH call below finishes in one pass with no output loop.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Shrinks the buffer from the worst-case bound to the bytes actually produced.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

class ZipWriter
{
public:
    struct Member
    {
        QByteArray name;
        QByteArray data;           // stored as is
        quint16 method = 0;        // 0 stored; 8 declares deflate over `data`
        qint64 declared_size = -1; // the uncompressed size written in the headers; -1: data's size
        qint64 crc = -1;           // the CRC-32 written; -1: that of `data`
    };

    ZipWriter &add(const QString &name, const QByteArray &data)
    {
        members_.push_back({name.toUtf8(), data});
        return *this;
    }
    ZipWriter &add(Member member)
    {
        members_.push_back(std::move(member));
        return *this;
    }

    bool write(const QString &path) const
    {
        QByteArray out;
        QByteArray central;
        for (const Member &m : members_) {
            // An explicit crc lets a test write a checksum that does not match the data; otherwise
            // the CRC-32 is computed over the stored bytes.
            const quint32 crc = m.crc >= 0
                                    ? quint32(m.crc)
                                    : quint32(crc32(0, reinterpret_cast<const Bytef *>(m.data.constData()),
                                                    uInt(m.data.size())));
            // The compressed-size field always holds data.size(), while this uncompressed size may
            // be declared freely; for example, 10 stored bytes with declared_size 1000 claim to
            // inflate to 1000 bytes.
            const quint32 size = quint32(m.declared_size >= 0 ? m.declared_size : m.data.size());
            // Each local header's start offset is saved for the central record; offsets and sizes
            // are cut to 32 bits with no ZIP64 form.
            const quint32 offset = quint32(out.size());
            // Local file header fields in order: signature, version needed 20, flags 0x0800 (UTF-8
            // names), method, time, date, CRC, compressed size, uncompressed size, name length,
            // extra length 0; then the name and the unmodified data.
            out += le32(0x04034b50) + le16(20) + le16(0x0800) + le16(m.method) + le16(0) + le16(0x21) +
                   le32(crc) + le32(quint32(m.data.size())) + le32(size) + le16(quint16(m.name.size())) +
                   le16(0) + m.name + m.data;
            // The central record repeats the header values and adds comment, disk and
            // internal-attribute fields of 0; a name ending in '/' gets external attribute 0x10,
            // the directory bit.
            central += le32(0x02014b50) + le16(20) + le16(20) + le16(0x0800) + le16(m.method) + le16(0) +
                       le16(0x21) + le32(crc) + le32(quint32(m.data.size())) + le32(size) +
                       le16(quint16(m.name.size())) + le16(0) + le16(0) + le16(0) + le16(0) +
                       le32(m.name.endsWith('/') ? 0x10 : 0) + le32(offset) + m.name;
        }
        const quint32 central_offset = quint32(out.size());
        out += central;
        // End record: disk numbers 0, the member count twice (this disk and total, cut to 16
        // bits), the central directory's size and offset, and an empty comment.
        out += le32(0x06054b50) + le16(0) + le16(0) + le16(quint16(members_.size())) +
               le16(quint16(members_.size())) + le32(quint32(central.size())) + le32(central_offset) +
               le16(0);
        QFile file(path);
        // false when the file cannot be opened or fewer bytes are written than built.
        return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
    }

private:
    // Little-endian, as ZIP requires: low byte first.
    static QByteArray le16(quint16 v)
    {
        QByteArray bytes(2, '\0');
        bytes[0] = char(v & 0xFF);
        bytes[1] = char(v >> 8);
        return bytes;
    }
    // The low 16 bits go first, so 0x04034b50 becomes the bytes 50 4b 03 04.
    static QByteArray le32(quint32 v) { return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16)); }
    std::vector<Member> members_;
};

} // namespace vellora::test
