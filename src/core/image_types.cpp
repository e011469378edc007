/*
 * Chooses a picture's MIME type or file extension from the leading signature bytes of its data
 * first, and only then from a file name or a declared MIME type, with JPEG as the fallback in
 * both.
 */
#include "core/image_types.h"

#include "core/text_util.h"

namespace vellora {

using namespace Qt::StringLiterals;

QString detect_image_mime(const QByteArray &data, const QString &file_name)
{
    if (data.startsWith("\x89PNG"))
        return u"image/png"_s;
    if (data.startsWith("GIF8"))
        return u"image/gif"_s;
    if (data.startsWith("BM"))
        return u"image/bmp"_s;
    // The data signatures above always come first; after them, only a .png name changes the JPEG
    // default.
    if (file_name.endsWith(u".png"_s, Qt::CaseInsensitive))
        return u"image/png"_s;
    return u"image/jpeg"_s;
}

QString artwork_file_extension(const QByteArray &data, const QString &mime)
{
    if (data.startsWith("\xFF\xD8\xFF"))
        return u".jpg"_s;
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return u".png"_s;
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return u".gif"_s;
    if (data.startsWith("BM"))
        return u".bmp"_s;
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return u".webp"_s;
    if (data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4)))
        return u".tif"_s;
    // Parameters after a semicolon are dropped and the type is case folded, so "Image/PNG;
    // charset=x" compares as image/png.
    const QString type = case_fold(mime.section(u';', 0, 0).trimmed());
    if (type == u"image/jpeg" || type == u"image/jpg")
        return u".jpg"_s;
    if (type == u"image/png")
        return u".png"_s;
    if (type == u"image/gif")
        return u".gif"_s;
    if (type == u"image/bmp")
        return u".bmp"_s;
    if (type == u"image/webp")
        return u".webp"_s;
    if (type == u"image/tiff")
        return u".tif"_s;
    return u".jpg"_s;
}

} // namespace vellora
