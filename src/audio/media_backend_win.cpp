#include "audio/media_backend.h"

namespace vellora {

// Qt's Windows media backend needs nothing of us.
void prepare_media_backend()
{
}

} // namespace vellora
