#pragma once

#include "core/track.h"
#include "tags/taglib_bridge.h"

#include <QStringList>

#include <utility>

namespace TagLib {
class PropertyMap;
}

namespace vellora {

// Reads a record from an audio file. Never fails: an unreadable file gives a record with only the
// values derived from its path. The file is parsed once for every view of its tags. `failure`,
// when given, receives why the file could not be read (or was read only in part); it is left
// empty for a file that was read, with or without tags.
Track from_path(const QString &path, QString *failure = nullptr);
// The same for a path that is already absolute with links resolved (as discovery gives them).
Track from_resolved_path(const QString &resolved, QString *failure = nullptr);

// The supported audio files in the given files and folders (folders searched at every depth), as
// absolute paths with links resolved, each once, in discovery order.
QStringList discover_audio_files(const QStringList &paths);

// The custom tags stored in the program's own places of a file (lyrics, payload, star rating).
CustomTags _read_app_custom_tags(const QString &path);
CustomTags _read_app_custom_tags(TagLib::File *file, const QString &extension);

// The name view of a file: TagLib's property map under our field names. WAVE and AIFF files have
// none; their core fields come from the ID3 frames, the fallback.
struct NameView
{
    const TagLib::PropertyMap *properties = nullptr;
    TagFamily family = TagFamily::None;
    TagLib::ID3v2::Tag *frames = nullptr;
};

std::pair<QString, QString> split_pair(const QString &text);

} // namespace vellora
