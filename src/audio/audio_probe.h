#pragma once
// What the exclusive engine knows of a file before it plays it, and the engine's error type.

#include "audio/sample_types.h"
#include "core/errors.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vellora {

// A failure of the exclusive engine, with a message ready for the user.
class ExclusivePlaybackError : public UserError
{
public:
    using UserError::UserError;
};

// A rate in kHz in its shortest form: 44100 gives "44.1", 48000 gives "48", 352800 gives "352.8".
QString khz_figure(qint64 sample_rate);

struct AudioProbe
{
    QString path; // absolute, resolved
    int sample_rate = 0;
    int channels = 0;
    qint64 frames = 0;
    QString format;       // major format: "WAV", "FLAC", ...
    QString subtype;      // "PCM_16", "PCM_24", "FLOAT", "VORBIS", ...
    QString read_dtype;   // "int16", "int32" or "float32"
    QString stream_dtype; // preferred (native) stream type

    qint64 duration_ms() const;
    // "44.1 kHz / 16 bit / 2 ch" with the bit label of `stream_type` (the preferred type by default).
    QString format_text(std::optional<SampleType> stream_type = std::nullopt) const;
    ReadType read_type() const;
    SampleType preferred_type() const;
};

// Opens the file with libsndfile and describes it. Throws ExclusivePlaybackError when the file
// cannot be opened or decoded.
AudioProbe probe_audio(const QString &path);

// The read type and preferred stream type of a libsndfile subtype name (case is ignored).
ReadType read_type_for_subtype(const QString &subtype);
SampleType preferred_type_for_subtype(const QString &subtype);

} // namespace vellora
