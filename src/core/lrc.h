#pragma once

#include <QString>

namespace vellora {

// The LRC sidecar of an audio file: its path with the last extension replaced by ".lrc".
QString lrc_path_for_audio(const QString &audio_path);

} // namespace vellora
