/*
 * Replaces the C allocation functions with versions that count each call made while the current
 * thread is inside the stream callback, then forward to glibc's internal __libc_ entry points. The
 * test reads the total afterwards. Builds without the hook or without glibc get stubs that report
 * no hook and a count of zero.
 */
#include "allocation_hook.h"

#include "audio/exclusive_player.h"

#include <atomic>
#include <cstddef>

#if defined(VELLORA_ALLOCATION_HOOK) && defined(__GLIBC__)

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *pointer);
}

namespace {
// Relaxed ordering: the counter guards no other data, and only its total is read.
std::atomic<long> g_allocations{0};

inline void count()
{
    if (vellora::inside_stream_callback())
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void *malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}
void *calloc(std::size_t number, std::size_t size)
{
    count();
    return __libc_calloc(number, size);
}
void *realloc(void *pointer, std::size_t size)
{
    count();
    return __libc_realloc(pointer, size);
}
void *memalign(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}
void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    count();
    // Served by __libc_memalign, the one aligned entry point declared above.
    return __libc_memalign(alignment, size);
}
int posix_memalign(void **result, std::size_t alignment, std::size_t size)
{
    count();
    void *pointer = __libc_memalign(alignment, size);
    if (!pointer)
        return 12; // ENOMEM
    *result = pointer;
    return 0;
}
void free(void *pointer)
{
    // Freeing is not counted; only allocations are.
    __libc_free(pointer);
}
}

namespace vellora::test {
bool allocation_hook_available()
{
    return true;
}
long allocations_in_stream_callback()
{
    return g_allocations.load();
}
} // namespace vellora::test

#else

namespace vellora::test {
bool allocation_hook_available()
{
    return false;
}
long allocations_in_stream_callback()
{
    return 0;
}
} // namespace vellora::test

#endif
