/*
 * Decodes the bytes of a CUE sheet and reads its commands into disc tags and per-track records.
 * decode_cue_text tries strict decoders in an order that depends on whether a byte-order mark is
 * present. parse_cue_text walks the lines and carries the current FILE name and type and the open
 * track. A command's tag goes to the open track, or to the disc before the first TRACK and between
 * a FILE and the next TRACK. INDEX times are converted through cue_time_ms, and a malformed FILE,
 * TRACK or INDEX raises CueSheetError with its line number.
 */
#include "core/cue_grammar.h"

#include "core/text_codecs.h"
#include "core/text_util.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <limits>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// With Unicode properties on, \d and \s also match digits and spaces of other scripts, which is
// why saturated_number reads digit values by code point.
constexpr auto UNICODE = QRegularExpression::UseUnicodePropertiesOption;

// Builds the number digit by digit. Once the value exceeds max/100 it returns max/100, so it never
// overflows. For example, "07" gives 7.
qint64 saturated_number(QStringView digits)
{
    qint64 value = 0;
    for (const char32_t code_point : digits.toUcs4()) {
        if (value > std::numeric_limits<qint64>::max() / 100)
            return std::numeric_limits<qint64>::max() / 100;
        value = value * 10 + QChar::digitValue(code_point);
    }
    return value;
}

// Trims the value and strips one pair of surrounding double quotes, turning \" into ". For
// example, "A \"B\"" becomes A "B". An unquoted value comes back trimmed.
QString unquote(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"'))
        return trimmed.mid(1, trimmed.size() - 2).replace(u"\\\""_s, u"\""_s);
    return trimmed;
}

[[noreturn]] void fail(const QString &message)
{
    throw CueSheetError(message);
}

} // namespace

// Frames are 1/75 second, and integer division rounds down. For 1:02:37 that is (62*75+37)=4687
// frames, and 4687000/75 gives 62493 ms.
qint64 cue_time_ms(qint64 minutes, qint64 seconds, qint64 frames)
{
    return ((minutes * 60 + seconds) * 75 + frames) * 1000 / 75;
}

QString decode_cue_text(const QByteArray &bytes)
{
    using Decoder = std::optional<QString> (*)(const QByteArray &);
    // The three marks checked are the UTF-8 mark and the UTF-16 little- and big-endian marks.
    const bool marked =
        bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // The first decoder that returns text wins. Without a mark, strict UTF-8 is tried before
    // CP932, and UTF-16 comes last.
    const std::vector<Decoder> order =
        marked ? std::vector<Decoder>{decode_utf8_skipping_mark, decode_utf16_with_mark, decode_cp932_strict,
                                      decode_utf8_strict}
               : std::vector<Decoder>{decode_utf8_strict, decode_cp932_strict, decode_utf16_with_mark};
    for (const Decoder decode : order) {
        if (std::optional<QString> text = decode(bytes))
            return *text;
    }
    fail(u"The CUE sheet text encoding is not supported (UTF-8/UTF-16/CP932)."_s);
}

CueSheetText parse_cue_text(const QString &text)
{
    // A command name starts with an ASCII letter, so lines that start otherwise are skipped below.
    // The rest of the line is captured as is.
    static const QRegularExpression command(uR"(^([A-Za-z][A-Za-z0-9_]*)(.*)$)"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression remark(uR"(^(\S+)(?:\s+(.*))?$)"_s,
                                           UNICODE | QRegularExpression::DotMatchesEverythingOption);
    // The name is either a quoted string, which may contain spaces, or one bare word, followed by
    // an optional type. For example, "Disc 1.wav" WAVE gives the name Disc 1.wav and the type
    // WAVE. A third word makes the match fail.
    static const QRegularExpression file(uR"re(^(?:"([^"]*)"|(\S+))(?:\s+(\S+))?$)re"_s, UNICODE);
    static const QRegularExpression track(uR"(^(\d+)\s+(\S+))"_s, UNICODE);
    // Minutes may have any number of digits, while seconds and frames take one or two. Text after
    // the time is ignored.
    static const QRegularExpression index(uR"(^(\d+)\s+(\d+):(\d{1,2}):(\d{1,2}))"_s, UNICODE);

    CueSheetText sheet;
    QString file_name;
    QString file_type;
    CueTrackRecord *open_track = nullptr;
    // Returns the tags of the open track, or the disc tags while no track is open.
    const auto tags_here = [&]() -> OrderedMap<QString> & {
        return open_track ? open_track->tags : sheet.disc_tags;
    };

    // Every line is counted, empty ones included, so the numbers in error messages match the file.
    int line_number = 0;
    for (const QString &raw : split_lines(text)) {
        ++line_number;
        const QString line = raw.trimmed();
        const QRegularExpressionMatch match = command.match(line);
        if (line.isEmpty() || !match.hasMatch())
            continue;
        const QString name = match.captured(1).toUpper();
        const QString value = match.captured(2).trimmed();

        if (name == u"REM") {
            const QRegularExpressionMatch parts = remark.match(value);
            if (!parts.hasMatch())
                continue;
            // A remark with a key but no text is dropped. Otherwise the key is upper-cased with a
            // prefix, so "REM genre Rock" stores REM_GENRE = Rock.
            const QString remark_text = unquote(parts.captured(2));
            if (!remark_text.isEmpty())
                tags_here().set(u"REM_"_s + parts.captured(1).toUpper(), remark_text);
        } else if (name == u"FILE") {
            const QRegularExpressionMatch parts = file.match(value);
            if (!parts.hasMatch())
                fail(u"Invalid FILE command on line %1."_s.arg(line_number));
            // hasCaptured tells whether the quoted form matched, so a quoted name is taken from
            // capture 1 and a bare word from capture 2.
            file_name = parts.hasCaptured(1) ? parts.captured(1) : parts.captured(2);
            file_type = parts.captured(3);
            // Closing the track sends commands that come between this FILE and the next TRACK to
            // the disc tags.
            open_track = nullptr;
        } else if (name == u"TRACK") {
            const QRegularExpressionMatch parts = track.match(value);
            if (!parts.hasMatch())
                fail(u"Invalid TRACK command on line %1."_s.arg(line_number));
            if (file_name.isEmpty())
                fail(u"TRACK appears before FILE on line %1."_s.arg(line_number));
            // The number is kept as written, for example "01". The type is upper-cased, and the
            // record takes the current FILE name and type.
            sheet.tracks.push_back(
                {parts.captured(1), parts.captured(2).toUpper(), file_name, file_type, {}, {}});
            // The pointer is taken after each push_back, since a push may move the vector's
            // elements.
            open_track = &sheet.tracks.back();
        } else if (name == u"INDEX" && open_track) {
            const QRegularExpressionMatch parts = index.match(value);
            if (!parts.hasMatch())
                fail(u"Invalid INDEX command on line %1."_s.arg(line_number));
            const qint64 seconds = saturated_number(parts.capturedView(3));
            const qint64 frames = saturated_number(parts.capturedView(4));
            // Saturated values are at least 60 too, so any oversized field is refused. Seconds
            // must be 0..59 and frames 0..74.
            if (seconds >= 60 || frames >= 75)
                fail(u"Invalid CUE index time: %1:%2:%3"_s.arg(parts.captured(2), parts.captured(3),
                                                               parts.captured(4)));
            // Minutes are capped far beyond any real disc so that the arithmetic cannot overflow.
            const qint64 minutes = std::min<qint64>(saturated_number(parts.capturedView(2)), 1'000'000'000);
            // Index numbers are parsed, so "01" and "1" both give key 1, and QMap::insert lets the
            // later one replace the earlier.
            open_track->indexes.insert(saturated_number(parts.capturedView(1)),
                                       cue_time_ms(minutes, seconds, frames));
        } else if (!value.isEmpty()) {
            // Any other command with a value is stored under its upper-cased name. This includes
            // an INDEX that comes before any TRACK, since that one does not reach the INDEX
            // branch.
            tags_here().set(name, unquote(value));
        }
    }
    return sheet;
}

} // namespace vellora
