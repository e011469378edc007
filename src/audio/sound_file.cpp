/*
 * Gives the SoundFile owner its closer, libsndfile's sf_close on the handle.
 */
#include "audio/sound_file.h"

#include <sndfile.h>

namespace vellora {

void SoundFileCloser::operator()(SNDFILE *file) const noexcept
{
    sf_close(file);
}

} // namespace vellora
