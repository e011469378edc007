#pragma once

#include "core/tag_schema.h"
#include "core/track.h"

#include <functional>
#include <vector>

namespace vellora {

// Brings every record of `tracks` that has a checkpoint (the state `checkpoint_of` gives for it,
// or null) back to that state; each record keeps its identity. Returns the rows (0-based,
// ascending) whose checkpoint could not be read back: those records keep their current values.
std::vector<int> restore_edit_checkpoints(const std::vector<TrackPtr> &tracks,
                                          const std::function<const Json *(const Track *)> &checkpoint_of);

} // namespace vellora
