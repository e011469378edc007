#pragma once

#include <QByteArray>
#include <QString>

namespace vellora {

// The MIME type of an image to embed, from its first bytes, else from its file name.
QString detect_image_mime(const QByteArray &data, const QString &file_name);

// The extension (with dot) of an exported picture: by content, else by MIME type, else ".jpg".
QString artwork_file_extension(const QByteArray &data, const QString &mime);

} // namespace vellora
