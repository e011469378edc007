#include "core/file_ops.h"
#include "tags/platform_files.h"

namespace vellora {

NativeFileName::NativeFileName(const QString &path) : native_(QString(path).replace(u'/', u'\\').toStdWString()) {}

NativeFileName::operator TagLib::FileName() const
{
    return native_.c_str();
}

} // namespace vellora
