#pragma once

#include "tags/container.h"

#include <QString>

#include <functional>

namespace TagLib {
class File;
}

namespace vellora {

// A file about to have its tags or pictures changed: the real file (links followed), which exists
// as a regular file and can be written now, and what its content holds.
struct WritableAudioFile
{
    QString target;
    QString extension; // of the name the caller gave, lower-cased, with its dot
    Container container = Container::Unknown;
};

// Examines the file before anything is copied or written. Throws FileSystemError with the system's
// code (missing, no permission, in use), TagError for something that is not a regular file, and
// TagError when the content is a known container that the extension does not name (a file that
// would be damaged by writing what its name promises).
WritableAudioFile examine_for_writing(const QString &path);

// How changing an opened working copy ended.
enum class TagEdit { Unchanged, Saved, NotSaved };

// Changes the file's tags without ever writing the file itself: `edit` changes TagLib's file of the
// container opened over a working copy beside it and saves it; the copy is then flushed to the disk,
// checked (it opens as the same container with the same audio) and moved over the file in one step.
// Whatever fails, the file stays as it was and the copy is removed. `unrecognised` is the error for
// a working copy TagLib cannot open as that container. Returns whether the file was replaced (false
// when `edit` found nothing to change). Throws FileSystemError with the system's reason for
// failures of the file system (a full disk among them), TagError otherwise.
bool edit_safely(const WritableAudioFile &file, const QString &unrecognised,
                 const std::function<TagEdit(TagLib::File &)> &edit);

// The message of a failed save that TagLib does not explain.
QString tags_not_saved_message();

} // namespace vellora
