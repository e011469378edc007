// Decoding for the loudness scan on Windows: what libsndfile cannot read is not measured yet there.
#include "audio/loudness.h"

#include "core/errors.h"

#include <QDir>

namespace vellora {

void decode_pcm_with_media_decoder(const QString &path, const PcmSink &)
{
    throw UserError(QStringLiteral("Cannot decode %1: this format is not measured on this system")
                        .arg(QDir::toNativeSeparators(path)));
}

} // namespace vellora
