/*
 * Writes strings and track records as compact JSON straight into a std::string. append_json_string
 * escapes only quotes, backslashes and control characters, and writes every other character as
 * UTF-8. MemberWriter is the visitor handed to Track::visit_fields: it writes each field as a
 * named member, and its first flag decides where the commas go. append_track_json wraps the
 * visited fields and the extra members in braces.
 */
#include "core/json_line.h"

#include <algorithm>
#include <charconv>

namespace vellora {

namespace {

// UTF-8 encoding by range: one byte below 0x80, two below 0x800, three below 0x10000, else four;
// e.g. U+00E9 becomes 0xC3 0xA9.
void append_utf8(std::string &out, char32_t code_point)
{
    if (code_point < 0x80) {
        out += char(code_point);
    } else if (code_point < 0x800) {
        out += char(0xC0 | (code_point >> 6));
        out += char(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += char(0xE0 | (code_point >> 12));
        out += char(0x80 | ((code_point >> 6) & 0x3F));
        out += char(0x80 | (code_point & 0x3F));
    } else {
        out += char(0xF0 | (code_point >> 18));
        out += char(0x80 | ((code_point >> 12) & 0x3F));
        out += char(0x80 | ((code_point >> 6) & 0x3F));
        out += char(0x80 | (code_point & 0x3F));
    }
}

void append_number(std::string &out, qint64 number)
{
    // 24 bytes hold the longest qint64 with its sign (20 characters), so to_chars cannot run out
    // of room here.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

void append_member_name(std::string &out, const char *name, bool &first)
{
    if (!first)
        out += ',';
    // One flag is shared by every member of an object, so only the first member is written without
    // a leading comma.
    first = false;
    out += '"';
    out += name; // member names are ASCII identifiers
    out += "\":";
}

struct MemberWriter
{
    std::string &out;
    bool first = true;

    void operator()(const char *name, const QString &text)
    {
        append_member_name(out, name, first);
        append_json_string(out, text);
    }
    void operator()(const char *name, qint64 number)
    {
        append_member_name(out, name, first);
        append_number(out, number);
    }
    void operator()(const char *name, const CueTags &tags)
    {
        append_member_name(out, name, first);
        // Cue tags become a nested JSON object of strings; append_object writes the key, so the
        // lambda ignores it.
        append_object(tags, [&](const QString &, const QString &value) { append_json_string(out, value); });
    }
    void operator()(const char *name, const CustomTags &tags)
    {
        append_member_name(out, name, first);
        append_object(tags, [&](const QString &key, const QVariant &value) {
            // The rating key is written as a number through rating_from_value; every other custom
            // tag is written in its string form.
            if (key == RATING_WMP_KEY)
                append_number(out, rating_from_value(value));
            else
                append_json_string(out, value.toString());
        });
    }

private:
    template <typename Map, typename WriteValue>
    void append_object(const Map &tags, const WriteValue &write_value)
    {
        out += '{';
        bool first_tag = true;
        for (const auto &[key, value] : tags) {
            if (!first_tag)
                out += ',';
            first_tag = false;
            append_json_string(out, key);
            out += ':';
            write_value(key, value);
        }
        out += '}';
    }
};

} // namespace

void append_json_string(std::string &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    const char16_t *unit = text.utf16();
    const char16_t *const end = unit + text.size();
    // Printable ASCII other than quote and backslash needs no escape, and each such UTF-16 unit
    // maps to one byte.
    const auto plain = [](char16_t c) { return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\'; };
    while (unit != end) {
        // Runs of plain ASCII, most of any path or tag, are copied in one go.
        if (plain(*unit)) {
            const char16_t *const run = unit;
            while (unit != end && plain(*unit))
                ++unit;
            const std::size_t at = out.size();
            // Growing the buffer once and transforming into it narrows the whole run, instead of
            // appending one character at a time.
            out.resize(at + std::size_t(unit - run));
            std::transform(run, unit, out.begin() + std::ptrdiff_t(at), [](char16_t c) { return char(c); });
            continue;
        }
        char32_t code_point = *unit++;
        // A high surrogate followed by a low one joins into one code point above U+FFFF, and both
        // units are consumed.
        if (QChar::isHighSurrogate(code_point) && unit != end && QChar::isLowSurrogate(*unit))
            code_point = QChar::surrogateToUcs4(char16_t(code_point), *unit++);
        else if (QChar::isSurrogate(code_point))
            code_point = u'?'; // what QString::toUtf8() writes for half a pair
        switch (code_point) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        default:
            if (code_point < 0x20) {
                out += "\\u00";
                out += hex[code_point >> 4];
                out += hex[code_point & 0xF];
            } else {
                append_utf8(out, code_point);
            }
        }
    }
    out += '"';
}

void append_track_json(std::string &out, const Track &track,
                       std::initializer_list<std::pair<const char *, QString>> extra)
{
    out += '{';
    MemberWriter writer{out};
    // The same writer goes on after visit_fields, so its first flag keeps the commas right between
    // the fields and the extra members.
    track.visit_fields(writer);
    for (const auto &[name, text] : extra)
        writer(name, text);
    out += '}';
}

} // namespace vellora
