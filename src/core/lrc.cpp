/*
 * Reads, writes and queries LRC synchronized lyrics. parse_lrc splits text into lines: each time
 * tag becomes one timed entry that shares the line's remaining text, [key:value] lines become
 * metadata, and every other line becomes an untimed entry. serialize_lrc writes the metadata first
 * and then the entries. load_lrc and save_lrc add byte decoding and atomic UTF-8 output, the
 * sidecar path helpers decide where a track's lyrics file lives, and active_lyric_index finds the
 * current line among time-sorted entries.
 */
#include "core/lrc.h"

#include "core/errors.h"
#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/i18n.h"
#include "core/text_codecs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// [m:ss], [m:ss.f], [m:ss:fff]: one to three minute digits, two second digits, an optional
// fraction of one to three digits. Digits of any script count by their value.
const QRegularExpression &time_tag()
{
    static const QRegularExpression pattern(uR"(\[(\d{1,3}):(\d{2})(?:[.:](\d{1,3}))?\])"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

qint64 digits_value(QStringView digits)
{
    qint64 value = 0;
    // Under the Unicode option every captured character is a decimal digit, so digitValue gives
    // its value; e.g. "07" gives 7.
    for (const char32_t code_point : digits.toUcs4())
        value = value * 10 + QChar::digitValue(code_point);
    return value;
}

qint64 tag_milliseconds(const QRegularExpressionMatch &match)
{
    const qint64 minutes = digits_value(match.capturedView(1));
    // A seconds value from 60 to 99 is clamped to 59; it is not carried into the minutes.
    const qint64 seconds = std::min<qint64>(59, digits_value(match.capturedView(2)));
    const QStringView fraction = match.capturedView(3);
    // The fraction scales by its digit count (tenths, hundredths, milliseconds); e.g. [1:02.5]
    // gives 60000 + 2000 + 500 = 62500 ms, and [1:02.05] gives 62050.
    static constexpr qint64 scale[] = {0, 100, 10, 1};
    const qint64 fraction_ms = fraction.isEmpty() ? 0 : digits_value(fraction) * scale[fraction.size()];
    return minutes * 60000 + seconds * 1000 + fraction_ms;
}

// The first run of decimal digits, as a number of at least two digits; empty when there is none.
QString first_number_token(const QString &text)
{
    static const QRegularExpression digits(uR"(\d+)"_s, QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = digits.match(text);
    if (!match.hasMatch())
        return {};
    QString ascii;
    // Digits of any script are rewritten as ASCII before leading zeros are stripped, so "007"
    // gives "07" and "5" gives "05".
    for (const char32_t code_point : match.captured(0).toUcs4())
        ascii += QChar(u'0' + QChar::digitValue(code_point));
    while (ascii.size() > 1 && ascii.front() == u'0')
        ascii.remove(0, 1);
    return ascii.rightJustified(2, u'0');
}

} // namespace

std::vector<LrcEntry> LrcDocument::synchronized_entries() const
{
    std::vector<LrcEntry> timed;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(timed),
                 [](const LrcEntry &entry) { return entry.timestamp_ms.has_value(); });
    std::stable_sort(timed.begin(), timed.end(),
                     [](const LrcEntry &a, const LrcEntry &b) { return *a.timestamp_ms < *b.timestamp_ms; });
    return timed;
}

QString lrc_path_for_audio(const QString &audio_path)
{
    const QString name = last_path_component(audio_path);
    const QString folder = audio_path.left(audio_path.size() - name.size());
    return folder + file_stem(name) + u".lrc"_s;
}

QString lrc_path_for_track(const Track &track)
{
    if (!track.is_cue_track())
        return lrc_path_for_audio(track.path);
    // A CUE track's number comes from its own field first, else from the sheet's cue_track tag.
    QString number = track.track_number.trimmed();
    if (number.isEmpty()) {
        const QString *sheet_number = track.cue_tags.find(u"cue_track");
        number = sheet_number ? sheet_number->trimmed() : QString();
    }
    QString token = first_number_token(number);
    // With no number at all, the start time padded to nine digits names the file; e.g. a start of
    // 83500 ms gives "at-000083500ms", and a negative start counts as 0.
    if (token.isEmpty())
        token = u"at-"_s + QString::number(std::max<qint64>(0, track.cue_start_ms)).rightJustified(9, u'0') +
                u"ms"_s;
    const QFileInfo sheet(track.cue_path);
    // E.g. sheet "Album.cue" with track number "3" gives "Album - Track 03.lrc" in the sheet's
    // folder.
    return sheet.dir().filePath(file_stem(sheet.fileName()) + u" - Track "_s + token + u".lrc"_s);
}

std::optional<qint64> parse_timestamp(const QString &text)
{
    static const QRegularExpression whole(uR"(^\[?(\d{1,3}):(\d{2})(?:[.:](\d{1,3}))?\]?$)"_s,
                                          QRegularExpression::UseUnicodePropertiesOption);
    // Unlike time_tag, this pattern is anchored and the brackets are optional, so "1:02.50" and
    // "[1:02.50]" both parse, while any extra text fails.
    const QRegularExpressionMatch match = whole.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return tag_milliseconds(match);
}

QString format_timestamp(qint64 ms, bool brackets)
{
    // Negative times become 0 and the last millisecond digit is truncated; e.g. 62505 ms is 6250
    // centiseconds, giving [01:02.50]. Minutes past 99 take more digits.
    const qint64 centiseconds = std::max<qint64>(0, ms) / 10;
    const QString text = u"%1:%2.%3"_s.arg(centiseconds / 6000, 2, 10, QChar(u'0'))
                             .arg((centiseconds / 100) % 60, 2, 10, QChar(u'0'))
                             .arg(centiseconds % 100, 2, 10, QChar(u'0'));
    return brackets ? u'[' + text + u']' : text;
}

LrcDocument parse_lrc(const QString &text)
{
    static const QRegularExpression metadata(uR"(^\[([A-Za-z][A-Za-z0-9_-]*):(.*)\]$)"_s,
                                             QRegularExpression::DotMatchesEverythingOption);
    qsizetype skip = 0;
    // Every leading U+FEFF is skipped so that the first line's time tag or metadata still matches
    // at its start.
    while (skip < text.size() && text[skip] == QChar(0xFEFF))
        ++skip;

    LrcDocument document;
    for (const QString &line : split_lines(text.mid(skip))) {
        QRegularExpressionMatchIterator tags = time_tag().globalMatch(line);
        if (tags.hasNext()) {
            std::vector<qint64> times;
            QString rest;
            qsizetype last_end = 0;
            while (tags.hasNext()) {
                const QRegularExpressionMatch match = tags.next();
                times.push_back(tag_milliseconds(match));
                // Text before, between and after tags is gathered, so "[00:01.00][00:05.00]Hello"
                // yields two entries that both have the text "Hello".
                rest += QStringView(line).mid(last_end, match.capturedStart() - last_end);
                last_end = match.capturedEnd();
            }
            rest += QStringView(line).mid(last_end);
            const QString entry_text = rest.trimmed();
            for (const qint64 time : times)
                document.entries.push_back({time, entry_text});
        } else if (const QRegularExpressionMatch match = metadata.match(line.trimmed()); match.hasMatch()) {
            document.metadata.emplace_back(match.captured(1), match.captured(2));
        } else {
            // Untimed lines, blank ones included, are kept untrimmed so they serialize back
            // unchanged.
            document.entries.push_back({std::nullopt, line});
        }
    }
    return document;
}

QString serialize_lrc(const LrcDocument &document)
{
    QStringList lines;
    for (const auto &[key, value] : document.metadata)
        lines << u'[' + key + u':' + value + u']';
    for (const LrcEntry &entry : document.entries)
        lines << (entry.timestamp_ms ? format_timestamp(*entry.timestamp_ms) + entry.text : entry.text);
    QString text = lines.join(u'\n');
    // Trailing line breaks are cut so that the text ends with exactly one \n, even when the last
    // entries are blank.
    while (!text.isEmpty() && (text.back() == u'\n' || text.back() == u'\r'))
        text.chop(1);
    return text + u'\n';
}

LrcDocument load_lrc(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QByteArray bytes = read_file_bytes(path);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    std::optional<QString> text = decode_utf8_strict(bytes);
    // Files from older tools may be UTF-16 with a byte-order mark; no CP932 text starts with one.
    if (!text && (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")))
        text = decode_utf16_with_mark(bytes);
    // CP932 is tried last, only after strict UTF-8 and any marked UTF-16 have failed.
    if (!text)
        text = decode_cp932_strict(bytes);
    if (!text)
        throw UserError(tr("The lyrics file is neither UTF-8 nor CP932 text: %1",
                           "歌詞ファイルがUTF-8でもCP932でもありません: %1")
                            .arg(QFileInfo(path).fileName()));
    return parse_lrc(*text);
}

QString save_lrc(const QString &path, const LrcDocument &document)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // serialize_lrc joins lines with \n, and they are widened to CR LF here before the UTF-8 mark
    // is prepended.
    const QString text = serialize_lrc(document).replace(u"\n"_s, u"\r\n"_s);
    write_file_atomically(path, "\xEF\xBB\xBF" + text.toUtf8());
    return path;
}

int active_lyric_index(const std::vector<LrcEntry> &entries, qint64 position_ms)
{
    // upper_bound needs entries sorted by time, as synchronized_entries gives them, and an untimed
    // entry counts as 0. E.g. times 0, 5000 and 9000 with position 6000 give index 1; a position
    // before the first time gives -1.
    const qint64 position = std::max<qint64>(0, position_ms);
    const auto after =
        std::upper_bound(entries.begin(), entries.end(), position, [](qint64 value, const LrcEntry &entry) {
            return value < entry.timestamp_ms.value_or(0);
        });
    return int(after - entries.begin()) - 1;
}

} // namespace vellora
