#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellora {

// Strict codecs: a decode that meets an invalid byte sequence gives nothing.
std::optional<QString> decode_utf8_strict(const QByteArray &bytes);
std::optional<QString> decode_cp932_strict(const QByteArray &bytes);
// Encodes into CP932 ("windows-31j"); nothing when a character has no CP932 form.
std::optional<QByteArray> encode_cp932(const QString &text);

bool encodable_in_cp932(char32_t code_point);

// Strict UTF-16 (an even byte count, every surrogate paired) in the byte order of its leading
// mark, which is dropped; little-endian when there is no mark.
std::optional<QString> decode_utf16_with_mark(const QByteArray &bytes);
std::optional<QString> decode_utf8_skipping_mark(const QByteArray &bytes);

} // namespace vellora
