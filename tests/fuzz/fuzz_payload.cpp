// The custom-tag payload stored in audio files: decoding is total and re-encoding is stable.
#include "core/custom_tag_payload.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Wraps the fuzzer's bytes unchanged; the fixed track path and name only give the custom tags a
// Track to live in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    vellora::Track track(QStringLiteral("/a.mp3"), QStringLiteral("a.mp3"));
    // The first encoding is the reference, not the input bytes, which need not be in the form the
    // encoder writes.
    track.custom_tags = vellora::decode_custom_tag_payload(bytes);
    const QString payload = vellora::encode_custom_tag_payload(track);
    vellora::Track again(QStringLiteral("/a.mp3"), QStringLiteral("a.mp3"));
    again.custom_tags = vellora::decode_custom_tag_payload(payload.toUtf8());
    // Aborts when decoding the encoder's own output and encoding it again changes the text.
    if (vellora::encode_custom_tag_payload(again) != payload)
        std::abort();
    return 0;
}
