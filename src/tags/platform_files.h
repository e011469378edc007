#pragma once

#include <QString>

#include <taglib/tiostream.h>

#include <string>

namespace vellora {

// A path in the form TagLib opens: UTF-16 on Windows, the local 8-bit encoding elsewhere.
class NativeFileName
{
public:
    explicit NativeFileName(const QString &path);
    operator TagLib::FileName() const;

private:
#ifdef _WIN32
    std::wstring native_;
#else
    std::string native_;
#endif
};

} // namespace vellora
