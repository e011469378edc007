#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace vellora {

using Json = nlohmann::ordered_json;

// Unicode case folding, used wherever texts are compared without regard to letter case.
QString case_fold(const QString &text);

inline QString to_qstring(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Text of a JSON value as stored forms allow: strings as they are, null as empty text, anything
// else in its compact JSON spelling.
QString json_to_text(const Json &value);

// Reads a whole number: an integer, a number truncated toward zero, or text of an optionally signed
// whole number with optional surrounding white space. Anything else gives nothing.
std::optional<qint64> json_to_integer(const Json &value);
std::optional<qint64> text_to_integer(const QString &text);

// Whether the character is one of the line breaks split_lines splits at.
bool is_line_break(QChar character);

// Splits at every line break as Unicode defines them (LF, CR, CR LF, VT, FF, FS, GS, RS, NEL,
// LINE SEPARATOR, PARAGRAPH SEPARATOR); a final line break adds no empty line.
QStringList split_lines(const QString &text);

} // namespace vellora
