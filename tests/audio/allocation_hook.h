#pragma once
// Counts the allocations made on a thread while it runs the exclusive player's stream callback
// (inside_stream_callback()). The test binary replaces malloc and its relatives with counting
// versions of glibc's own; operator new goes through malloc. Not built with the sanitizers, which
// bring their own allocator.

namespace vellora::test {

// False when this build has no hook (then the count stays 0 and means nothing).
bool allocation_hook_available();
long allocations_in_stream_callback();

} // namespace vellora::test
