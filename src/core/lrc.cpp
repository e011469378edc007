#include "core/lrc.h"

#include "core/file_names.h"

namespace vellora {

QString lrc_path_for_audio(const QString &audio_path)
{
    const QString name = last_path_component(audio_path);
    const QString folder = audio_path.left(audio_path.size() - name.size());
    return folder + file_stem(name) + QStringLiteral(".lrc");
}

} // namespace vellora
