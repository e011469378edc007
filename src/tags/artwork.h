#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellora {

struct Artwork
{
    QByteArray data;
    QString mime;
};

// The first embedded picture of any type; nothing when there is none or on any failure.
// `failure`, when given, receives why the file could not be read; it is left empty for a file that
// was read and has no picture.
std::optional<Artwork> read_artwork(const QString &path, QString *failure = nullptr);

// Replaces every embedded picture by the image file's bytes, untouched. Throws TagError for a
// container without picture support here, FileSystemError for file-system failures.
void embed_artwork(const QString &audio_path, const QString &image_path);

// Removes every embedded picture; false (file not written) when there were none. A file whose
// tags cannot be read is a TagError, not a file without pictures.
bool remove_artwork(const QString &audio_path);

} // namespace vellora
