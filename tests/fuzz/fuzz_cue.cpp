// CUE sheets: decoding and the command grammar must fail only with CueSheetError.
#include "core/cue_grammar.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        vellora::parse_cue_text(vellora::decode_cue_text(bytes));
    } catch (const vellora::CueSheetError &) {
    }
    return 0;
}
