/*
 * Tells whether an exception probably comes from a file held or refused by another process: a
 * std::system_error whose code is_os_lock_code accepts, or a case-folded message containing one of
 * the listed phrases, checked along the chain of nested exceptions.
 */
#include "ui/file_lock.h"

#include "core/errors.h"
#include "core/file_ops.h"
#include "core/text_util.h"

#include <set>
#include <system_error>

namespace vellora {

namespace {

bool matches(const std::exception &error)
{
    if (const auto *system = dynamic_cast<const std::system_error *>(&error);
        system && is_os_lock_code(system->code()))
        return true;
    const QString message = case_fold(error_message(error));
    for (const char *phrase :
         {"being used by another process", "used by another process", "sharing violation",
          "permission denied", "access is denied", "別のプロセス", "使用されているため", "アクセスが拒否"}) {
        if (message.contains(QString::fromUtf8(phrase)))
            return true;
    }
    return false;
}

// Visits the error and the errors nested in it, each once.
bool chain_matches(const std::exception &error, std::set<const void *> &seen)
{
    // The set of addresses stops a chain that leads back to an exception already visited.
    if (!seen.insert(&error).second)
        return false;
    if (matches(error))
        return true;
    try {
        // Throws the nested cause only for an exception that carries one; a cause not derived from
        // std::exception ends the walk.
        std::rethrow_if_nested(error);
    } catch (const std::exception &cause) {
        return chain_matches(cause, seen);
    } catch (...) {
    }
    return false;
}

} // namespace

bool is_probable_file_lock_error(const std::exception &error)
{
    std::set<const void *> seen;
    return chain_matches(error, seen);
}

} // namespace vellora
