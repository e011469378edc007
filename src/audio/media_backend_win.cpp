#include "audio/media_backend.h"

#include "audio/handover_playback.h"

namespace vellora {

// Qt's Windows media backend needs nothing of us.
void prepare_media_backend()
{
}

SharedPlayback *make_shared_playback(QObject *parent)
{
    return new HandoverPlayback(parent);
}

} // namespace vellora
