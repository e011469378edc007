#include "core/text_codecs.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vellora {

namespace {
constexpr const char *CP932 = "windows-31j";
}

std::optional<QString> decode_utf8_strict(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decode_cp932_strict(const QByteArray &bytes)
{
    QStringDecoder decoder(CP932, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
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

} // namespace vellora
