#pragma once

#include "core/parallel.h"
#include "core/text_util.h"
#include "core/track.h"

#include <vector>

namespace vellora {

// The file a stored playlist entry names: the text itself, or a CUE object's "path" (empty when
// it has none).
QString stored_entry_path(const Json &entry);

// The records of stored playlist entries, in entry order, read on worker threads: a path text is
// read from its file (from_path), a CUE object is rebuilt from its stored fields. Entries whose file
// no longer exists and objects that are no record are left out. When `progress` stops the batch,
// only the records of the entries before the stop are returned; `handled` then tells how many
// entries that was (all of them otherwise).
std::vector<TrackPtr> read_playlist_entries(const std::vector<Json> &entries,
                                            const BatchProgress &progress = {}, qsizetype *handled = nullptr);

} // namespace vellora
