/*
 * Provides strict text decoders and a CP932 encoder that report failure as an empty optional
 * instead of substituting replacement characters. UTF-8 and CP932 go through Qt's codecs. UTF-16
 * is assembled by hand so that odd byte counts and unpaired surrogates are rejected.
 * encodable_in_cp932 answers per character from a per-thread cache built over encode_cp932.
 */
#include "core/text_codecs.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vellora {

namespace {

constexpr const char *CP932 = "windows-31j";

// The decoder is taken by value, so each call starts without carried state; a codec the platform
// cannot provide gives nothing.
std::optional<QString> decode_strict(QStringDecoder decoder, const QByteArray &bytes)
{
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> decode_utf8_strict(const QByteArray &bytes)
{
    return decode_strict(QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless), bytes);
}

std::optional<QString> decode_cp932_strict(const QByteArray &bytes)
{
    return decode_strict(QStringDecoder(CP932, QStringDecoder::Flag::Stateless), bytes);
}

std::optional<QByteArray> encode_cp932(const QString &text)
{
    // A character counts as encodable only when it survives the round trip: some Unicode
    // characters share a CP932 byte sequence with another and would come back changed.
    QStringEncoder encoder(CP932, QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    const std::optional<QString> back = decode_cp932_strict(bytes);
    if (!back || *back != text)
        return std::nullopt;
    return bytes;
}

// ASCII passes without a lookup, and code points above the Basic Multilingual Plane fail without
// one. Other results are memoised per thread, which needs no lock and round-trips each distinct
// character at most once per thread.
bool encodable_in_cp932(char32_t code_point)
{
    if (code_point < 0x80)
        return true;
    if (code_point > 0xFFFF)
        return false; // CP932 covers only the Basic Multilingual Plane
    static thread_local QHash<char32_t, bool> cache;
    const auto it = cache.constFind(code_point);
    if (it != cache.constEnd())
        return *it;
    const bool encodable = encode_cp932(QString::fromUcs4(&code_point, 1)).has_value();
    cache.insert(code_point, encodable);
    return encodable;
}

namespace {

std::optional<QString> decode_utf16_strict(const QByteArray &bytes, bool big_endian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Without a mark the low byte comes first, so bytes 0x41 0x00 give U+0041.
        const auto hi = uchar(bytes[2 * i + (big_endian ? 0 : 1)]);
        const auto lo = uchar(bytes[2 * i + (big_endian ? 1 : 0)]);
        text[i] = QChar(char16_t((hi << 8) | lo));
    }
    // A high surrogate must be followed directly by a low one, which the loop then skips; a low
    // surrogate anywhere else rejects the text. Empty input gives empty text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return std::nullopt;
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace

std::optional<QString> decode_utf16_with_mark(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return decode_utf16_strict(bytes.mid(2), false);
    if (bytes.startsWith("\xFE\xFF"))
        return decode_utf16_strict(bytes.mid(2), true);
    return decode_utf16_strict(bytes, false);
}

std::optional<QString> decode_utf8_skipping_mark(const QByteArray &bytes)
{
    return decode_utf8_strict(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

} // namespace vellora
