/*
 * Keeps Track records read from audio files so a later read can skip the file, both in memory and
 * in one file on disk. Each key maps to an entry, its source files with their stamps plus the
 * records made from them, held encoded as bytes in entries_ and decoded only when looked up.
 * store, remove and save's pruning set modified_; save writes a snapshot under a lock file, and
 * load parses the file back, setting a damaged one aside. read joins the parts: stamp the file,
 * try the cache, else read the file and store the result. entries_ is read under a shared lock of
 * mutex_ and changed under an exclusive one.
 */
#include "tags/tag_cache.h"

#include "core/tag_schema.h"
#include "tags/tag_reader.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// File layout: MAGIC, version (u32), entry count (u32), then per entry a varint key length, the
// key in UTF-8, a varint value length and the encoded entry; last the CRC-32 (u32) of everything
// before it. Integers are little-endian; varints are LEB128, signed ones zig-zag coded.
constexpr char MAGIC[8] = {'V', 'L', 'T', 'A', 'G', 'C', '\r', '\n'};
// 8 bytes of MAGIC, the u32 version and the u32 entry count; with the trailing 4-byte CRC, no
// valid file is shorter than 20 bytes.
constexpr int HEADER_SIZE = 16;

// Seven bits per byte, lowest first, with the top bit set on every byte but the last: 300 (0x12C)
// is written as 0xAC 0x02.
void put_varint(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char(value | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

// Zig-zag: the shift by 63 is all ones for a negative value, so -1 becomes 1, 1 becomes 2 and -2
// becomes 3, keeping small negatives to one byte.
void put_signed(QByteArray &out, qint64 value)
{
    put_varint(out, (quint64(value) << 1) ^ quint64(value >> 63));
}

// The length as a varint, then the raw bytes.
void put_bytes(QByteArray &out, const QByteArray &bytes)
{
    put_varint(out, quint64(bytes.size()));
    out.append(bytes);
}

// Little-endian: 0x01020304 is written as 04 03 02 01.
void put_u32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// The inverse of put_u32; the caller must make sure four bytes are there.
quint32 get_u32(const char *data)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(data[i])) << (8 * i);
    return value;
}

// Reads what put_* wrote; any read past the end marks the whole input as bad.
class Reader
{
public:
    // Does not own the data; views returned by bytes() point into it and live only as long as it
    // does.
    Reader(const char *data, qsizetype size) : data_(data), end_(data + size) {}

    bool ok() const { return ok_; }
    bool at_end() const { return data_ == end_; }
    const char *position() const { return data_; }

    // At most ten bytes are taken (shifts 0 to 63); running out of input, or a continuation bit
    // still set on the tenth byte, fails.
    quint64 varint()
    {
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (data_ == end_)
                return fail();
            const quint8 byte = quint8(*data_++);
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
        return fail();
    }
    qint64 signed_varint()
    {
        const quint64 raw = varint();
        // Undoes the zig-zag: 3 gives 1 XOR -1 = -2, and 2 gives 1.
        return qint64(raw >> 1) ^ -qint64(raw & 1);
    }
    QByteArrayView bytes()
    {
        const quint64 length = varint();
        // A length beyond the remaining bytes fails rather than reading past the end; on any
        // failure an empty view is returned.
        if (!ok_ || length > quint64(end_ - data_)) {
            fail();
            return {};
        }
        const QByteArrayView view(data_, qsizetype(length));
        data_ += length;
        return view;
    }
    QString text() { return QString::fromUtf8(bytes()); }
    // Jumping to the end makes every later read fail too, so a caller can check ok() once after a
    // run of reads; it returns 0 so varint can return its result.
    quint64 fail()
    {
        ok_ = false;
        data_ = end_;
        return 0;
    }

private:
    const char *data_;
    const char *end_;
    bool ok_ = true;
};

// Texts that most records share are written as a mark instead of the text.
enum TextMark : quint8 { Plain = 0, SameAsKey = 1, FileNameOfPath = 2, Empty = 3 };

// Marks are written as one byte but read back with varint(), which works because every mark is
// below 0x80. Null and empty texts are both written as the Empty mark alone, and other texts as
// Plain plus length-prefixed UTF-8.
void put_text(QByteArray &out, const QString &text)
{
    if (text.isEmpty()) {
        out.append(char(Empty));
        return;
    }
    out.append(char(Plain));
    put_bytes(out, text.toUtf8());
}

QString get_text(Reader &in)
{
    // Only Plain and Empty are valid where no shortcut applies; SameAsKey or FileNameOfPath here
    // means damaged input.
    const quint64 mark = in.varint();
    if (mark == Empty)
        return {};
    if (mark != Plain) {
        in.fail();
        return {};
    }
    return in.text();
}

// The schema's own key texts, so that decoded records share them as read ones do.
const QString &shared_key(const QString &key)
{
    // Built once on first use; the stored values are copies of the schema's keys.
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> all;
        for (const QStringView known : TAG_KEYS)
            all.insert(known.toString(), known.toString());
        return all;
    }();
    const auto found = keys.constFind(key);
    // Returning the stored copy lets decoded names share one buffer through QString's implicit
    // sharing; an unknown key is returned as given.
    return found != keys.cend() ? *found : key;
}

// The field order here is the format: decode_record reads the same fields in the same order, so a
// change to one needs the same change to the other and a new FORMAT_VERSION.
void encode_record(QByteArray &out, const QString &key, const Track &track)
{
    // A path equal to the key, the usual case, is stored as a one-byte mark.
    if (track.path == key) {
        out.append(char(SameAsKey));
    } else {
        put_text(out, track.path);
    }
    // A file name that is just derived from the path is stored as a mark and derived again when
    // decoding.
    if (track.filename == file_name_of_resolved(track.path)) {
        out.append(char(FileNameOfPath));
    } else {
        put_text(out, track.filename);
    }
    for (const QString *text : {&track.title, &track.artist, &track.album, &track.genre, &track.disc_number,
                                &track.disc_total, &track.track_number, &track.track_total})
        put_text(out, *text);
    for (const qint64 number :
         {track.duration_ms, track.sample_rate, track.bits_per_sample, track.channels, track.bitrate_bps})
        put_signed(out, number);
    put_text(out, track.codec);
    put_text(out, track.cue_path);
    put_signed(out, track.cue_start_ms);
    put_signed(out, track.cue_end_ms);
    put_varint(out, track.cue_tags.size());
    for (const auto &[name, value] : track.cue_tags) {
        put_text(out, name);
        put_text(out, value);
    }
    put_varint(out, track.custom_tags.size());
    for (const auto &[name, value] : track.custom_tags) {
        put_text(out, name);
        // Each custom tag carries a kind byte: 1 for an Int or LongLong stored as a signed varint,
        // 0 for anything else stored as its text, so other value types come back as strings.
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            out.append(char(1));
            put_signed(out, value.toLongLong());
        } else {
            out.append(char(0));
            put_text(out, value.toString());
        }
    }
}

Track decode_record(Reader &in, const QString &key)
{
    Track track;
    // Reads one text field that may also be stored as the given shortcut mark, which stands for
    // marked; any other mark fails the reader.
    const auto text_or_mark = [&](TextMark accepted, const QString &marked) {
        const quint64 mark = in.varint();
        if (mark == accepted)
            return marked;
        if (mark == Empty)
            return QString();
        if (mark != Plain) {
            in.fail();
            return QString();
        }
        return in.text();
    };
    track.path = text_or_mark(SameAsKey, key);
    // The file name is derived from the path just decoded, mirroring the check encode_record made.
    track.filename = text_or_mark(FileNameOfPath, file_name_of_resolved(track.path));
    for (QString *text : {&track.title, &track.artist, &track.album, &track.genre, &track.disc_number,
                          &track.disc_total, &track.track_number, &track.track_total})
        *text = get_text(in);
    for (qint64 *number : {&track.duration_ms, &track.sample_rate, &track.bits_per_sample, &track.channels,
                           &track.bitrate_bps})
        *number = in.signed_varint();
    track.codec = get_text(in);
    track.cue_path = get_text(in);
    track.cue_start_ms = in.signed_varint();
    track.cue_end_ms = in.signed_varint();
    // Counts come from the input, so each loop also stops once the reader has failed; a damaged
    // count cannot keep it running past the end of the data.
    for (quint64 n = in.varint(); in.ok() && n > 0; --n) {
        const QString name = get_text(in);
        track.cue_tags.set(name, get_text(in));
    }
    for (quint64 n = in.varint(); in.ok() && n > 0; --n) {
        const QString name = shared_key(get_text(in));
        const quint64 kind = in.varint();
        if (kind == 1)
            track.custom_tags.set(name, int(in.signed_varint()));
        else if (kind == 0)
            track.custom_tags.set(name, get_text(in));
        else
            in.fail();
    }
    share_common_texts(track);
    return track;
}

} // namespace

TagCache::TagCache(QString folder) : folder_(std::move(folder))
{
}

// Qt's per-application cache folder; Qt returns an empty string when it cannot determine one.
QString TagCache::default_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString TagCache::file_path() const
{
    return QDir(folder_).filePath(FILE_NAME);
}

// An entry is its source count, each source's path (a mark when it equals the key) and stamp, then
// its record count and records.
QByteArray TagCache::encode(const QString &key, const Entry &entry)
{
    QByteArray out;
    out.reserve(160);
    put_varint(out, entry.sources.size());
    for (const Source &source : entry.sources) {
        if (source.path == key)
            out.append(char(SameAsKey));
        else
            put_text(out, source.path);
        put_signed(out, source.stamp.size);
        put_signed(out, source.stamp.modified_ns);
        put_signed(out, source.stamp.changed);
    }
    put_varint(out, entry.records.size());
    for (const Track &record : entry.records)
        encode_record(out, key, record);
    return out;
}

// Returns nothing for bytes that are damaged, that have bytes left over after the last record, or
// that name no source.
std::optional<TagCache::Entry> TagCache::decode(const QString &key, const QByteArray &bytes)
{
    Reader in(bytes.constData(), bytes.size());
    Entry entry;
    const quint64 sources = in.varint();
    for (quint64 i = 0; in.ok() && i < sources; ++i) {
        Source source;
        const quint64 mark = in.varint();
        // Source paths accept the SameAsKey mark but not FileNameOfPath.
        if (mark == SameAsKey)
            source.path = key;
        else if (mark == Plain)
            source.path = in.text();
        else if (mark != Empty) // an empty path is written with the mark for empty texts
            in.fail();
        source.stamp.size = in.signed_varint();
        source.stamp.modified_ns = in.signed_varint();
        source.stamp.changed = in.signed_varint();
        entry.sources.push_back(std::move(source));
    }
    const quint64 records = in.varint();
    for (quint64 i = 0; in.ok() && i < records; ++i)
        entry.records.push_back(decode_record(in, key));
    if (!in.ok() || !in.at_end() || entry.sources.empty())
        return std::nullopt;
    return entry;
}

// Checks the minimum size, MAGIC, FORMAT_VERSION and the CRC of everything before the last four
// bytes, in that order, before any entry is read; entries come back still encoded and are decoded
// later, per key.
std::optional<QHash<QString, QByteArray>> TagCache::parse(const QByteArray &bytes)
{
    if (bytes.size() < HEADER_SIZE + 4 || std::memcmp(bytes.constData(), MAGIC, sizeof MAGIC) != 0 ||
        get_u32(bytes.constData() + 8) != FORMAT_VERSION)
        return std::nullopt;
    const qsizetype body = bytes.size() - 4;
    const quint32 stored = get_u32(bytes.constData() + body);
    if (quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(body))) != stored)
        return std::nullopt;
    const quint32 count = get_u32(bytes.constData() + 12);
    Reader in(bytes.constData() + HEADER_SIZE, body - HEADER_SIZE);
    // For a 120-byte file, 100 bytes lie between header and CRC, so even a claimed count of a
    // billion reserves only 50 slots.
    QHash<QString, QByteArray> entries;
    // Every entry takes at least two bytes, so a count beyond that is a lie not to reserve for.
    entries.reserve(qsizetype(std::min<quint64>(count, quint64(body - HEADER_SIZE) / 2)));
    // A key appearing twice keeps its last value; each value is copied out because the view points
    // into bytes.
    for (quint32 i = 0; i < count; ++i) {
        const QString key = QString::fromUtf8(in.bytes());
        const QByteArrayView value = in.bytes();
        if (!in.ok())
            return std::nullopt;
        entries.insert(key, value.toByteArray());
    }
    // Bytes left after the counted entries make the whole file invalid.
    if (!in.at_end())
        return std::nullopt;
    return entries;
}

// Parsing runs without the lock, and only the swap of entries_ takes it. After every outcome
// modified_ is false, as memory then matches the file or holds nothing worth saving.
TagCache::LoadResult TagCache::load()
{
    QFile file(file_path());
    if (!file.exists()) {
        std::unique_lock lock(mutex_);
        entries_.clear();
        modified_ = false;
        return LoadResult::Missing;
    }
    std::optional<QHash<QString, QByteArray>> loaded;
    // A file that exists but cannot be opened is treated like a damaged one and set aside.
    if (file.open(QIODevice::ReadOnly)) {
        loaded = parse(file.readAll());
        file.close();
    }
    std::unique_lock lock(mutex_);
    modified_ = false;
    if (!loaded) {
        // Never read again, kept for a look by hand; the next save writes a fresh cache.
        entries_.clear();
        // An older set-aside copy is removed first so the rename can take its name; if the rename
        // still fails, the damaged file is deleted. Either way the cache file is gone, so the next
        // save writes even though modified_ is false.
        QFile::remove(QDir(folder_).filePath(SET_ASIDE_NAME));
        if (!QFile::rename(file_path(), QDir(folder_).filePath(SET_ASIDE_NAME)))
            QFile::remove(file_path());
        return LoadResult::SetAside;
    }
    entries_ = std::move(*loaded);
    return LoadResult::Loaded;
}

// Writes the current entries, first dropping every entry whose key is not in keep when keep is
// given. Returns true when the file already holds this state or was written, and false when the
// folder, the lock or the write fails.
bool TagCache::save(const QSet<QString> *keep)
{
    if (!QDir().mkpath(folder_))
        return false;
    QLockFile lock(QDir(folder_).filePath(FILE_NAME + u".lock"_s));
    // A lock file older than 30 seconds may be taken over as stale; a live holder is waited for up
    // to 2 seconds.
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(2000))
        return false; // another instance is writing: the next save of ours tries again

    QHash<QString, QByteArray> snapshot;
    {
        std::unique_lock guard(mutex_);
        if (keep) {
            for (auto it = entries_.begin(); it != entries_.end();) {
                if (keep->contains(it.key())) {
                    ++it;
                } else {
                    it = entries_.erase(it);
                    modified_ = true;
                }
            }
        }
        if (!modified_ && QFile::exists(file_path()))
            return true;     // the file holds this state already
        snapshot = entries_; // shared until this instance changes an entry
        // Cleared before the file is written, so changes stored meanwhile set it again; a failed
        // write sets it back below.
        modified_ = false;
    }
    QByteArray out;
    // A size estimate: at most three UTF-8 bytes per UTF-16 unit, plus 20 for two varint lengths
    // of up to ten bytes each.
    qsizetype total = HEADER_SIZE + 4;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        total += it.key().size() * 3 + it.value().size() + 20;
    out.reserve(total);
    out.append(MAGIC, sizeof MAGIC);
    put_u32(out, FORMAT_VERSION);
    put_u32(out, quint32(snapshot.size()));
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        put_bytes(out, it.key().toUtf8());
        put_bytes(out, it.value());
    }
    // The CRC covers everything written so far, matching what parse checks.
    put_u32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size()))));

    // QSaveFile writes a temporary file and replaces the cache only on commit, so a failed write
    // leaves the previous file whole.
    QSaveFile file(file_path());
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        modified_ = true;
        return false;
    }
    return true;
}

qsizetype TagCache::size() const
{
    std::shared_lock lock(mutex_);
    return entries_.size();
}

bool TagCache::contains(const QString &key) const
{
    std::shared_lock lock(mutex_);
    return entries_.contains(key);
}

// Only the bytes are copied under the lock, cheaply through implicit sharing; decoding runs after
// it is released. No stamp is checked here.
std::optional<TagCache::Entry> TagCache::find_unchecked(const QString &key) const
{
    QByteArray bytes;
    {
        std::shared_lock lock(mutex_);
        const auto found = entries_.constFind(key);
        if (found == entries_.cend())
            return std::nullopt;
        bytes = *found;
    }
    return decode(key, bytes);
}

std::optional<Track> TagCache::find(const QString &path, const FileStamp &stamp) const
{
    std::optional<Entry> entry = find_unchecked(path);
    // Matches only an entry of one source and one record whose source is this path with exactly
    // this stamp. The caller supplies the stamp, so the disk is not touched, and entries with
    // several sources are never returned.
    if (!entry || entry->sources.size() != 1 || entry->records.size() != 1 ||
        entry->sources[0].path != path || !(entry->sources[0].stamp == stamp))
        return std::nullopt;
    return std::move(entry->records[0]);
}

std::optional<std::vector<Track>> TagCache::find_current(const QString &key) const
{
    std::optional<Entry> entry = find_unchecked(key);
    if (!entry)
        return std::nullopt;
    for (const Source &source : entry->sources) {
        // Every source is stamped again from the disk; any one missing or changed rejects the
        // whole entry.
        const std::optional<FileStamp> now = file_stamp(source.path);
        if (!now || !(*now == source.stamp))
            return std::nullopt;
    }
    return std::move(entry->records);
}

void TagCache::store(const QString &path, const FileStamp &stamp, const Track &record)
{
    // Single-file entries use the path as key and sole source, the shape find() accepts.
    store(path, Entry{{Source{path, stamp}}, {record}});
}

void TagCache::store(const QString &key, const Entry &entry)
{
    // Encoding runs outside the lock; an entry identical byte for byte to the stored one leaves
    // modified_ as it was, so storing the same record again causes no save.
    QByteArray bytes = encode(key, entry);
    std::unique_lock lock(mutex_);
    auto found = entries_.find(key);
    if (found != entries_.end() && *found == bytes)
        return;
    entries_.insert(key, std::move(bytes));
    modified_ = true;
}

void TagCache::remove(const QString &key)
{
    std::unique_lock lock(mutex_);
    // modified_ is set only when the key was actually there.
    if (entries_.remove(key))
        modified_ = true;
}

std::optional<Track> TagCache::read(const QString &path, QString *failure)
{
    // A file without a stamp gives nothing, and failure is left unset.
    const std::optional<FileStamp> stamp = file_stamp(path);
    if (!stamp)
        return std::nullopt;
    if (std::optional<Track> cached = find(path, *stamp))
        return cached;
    QString why;
    // from_resolved_path fills why on failure; the record is returned either way.
    Track record = from_resolved_path(path, &why);
    // A file that could not be read is not kept: the next read tries it again and says why.
    if (why.isEmpty())
        store(path, *stamp, record);
    else if (failure)
        *failure = why;
    return record;
}

} // namespace vellora
