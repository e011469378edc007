#pragma once

#include "core/track.h"

namespace vellora {

// Writes every field of the record into its audio file (core tags, lyrics, custom tags by field
// name, the payload and the star rating), then renames the file and its LRC sidecar to the
// record's `filename`. Returns the record's path afterwards. CUE tracks are not written.
// Throws TagError (user-ready message) or FileSystemError (with the OS error code).
QString save_track_tags(Track &track);

// The rename step alone: moves the audio file, and its sidecar, to `filename` in the same folder.
// `rename` performs each single rename (a seam for tests of failures halfway).
using RenameFunction = void (*)(const QString &from, const QString &to);
void rename_track_file(Track &track, RenameFunction rename = nullptr);

} // namespace vellora
