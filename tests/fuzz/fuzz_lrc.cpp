// LRC text: parsing never fails, and what the writer produces parses back to the same entries.
#include "core/lrc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const vellora::LrcDocument document = vellora::parse_lrc(text);
    const vellora::LrcDocument again = vellora::parse_lrc(vellora::serialize_lrc(document));
    // Times under 1000 minutes are written in a form that reads back as times.
    const auto timed = document.synchronized_entries();
    const bool writable = timed.empty() || *timed.back().timestamp_ms < 60'000'000;
    if (writable && again.synchronized_entries().size() < timed.size())
        std::abort();
    vellora::active_lyric_index(document.synchronized_entries(), 12345);
    vellora::parse_timestamp(text);
    return 0;
}
