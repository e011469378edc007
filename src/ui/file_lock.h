#pragma once

#include <exception>

namespace vellora {

// True when the error, or any error nested inside it, looks like another program holding the
// file: a permission or would-block errno, Windows' access-denied, sharing or lock violation, or
// such a phrase in the message (English or Japanese system texts).
bool is_probable_file_lock_error(const std::exception &error);

} // namespace vellora
