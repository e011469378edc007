#include "core/file_ops.h"
#include "tags/platform_files.h"

#include <QFile>

namespace vellora {

NativeFileName::NativeFileName(const QString &path) : native_(QFile::encodeName(path).toStdString()) {}

NativeFileName::operator TagLib::FileName() const
{
    return native_.c_str();
}

} // namespace vellora
