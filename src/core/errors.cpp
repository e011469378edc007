/*
 * Returns the user-facing text of an exception, taking FileSystemError's OS message first.
 */
#include "core/errors.h"

namespace vellora {

QString error_message(const std::exception &error)
{
    if (const auto *fs = dynamic_cast<const FileSystemError *>(&error))
        return fs->message();
    return QString::fromUtf8(error.what());
}

} // namespace vellora
