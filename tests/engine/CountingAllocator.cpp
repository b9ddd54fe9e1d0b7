/*
 * Replaces global allocation functions so that calls to them pass through count(), which adds to a
 * per-thread tally only between start() and stop(). Without a sanitizer, malloc, calloc and
 * realloc do the counting and operator new reaches it through malloc. With one, operator new
 * counts for itself and direct C calls go uncounted. Releases are not counted.
 */
#include "CountingAllocator.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define MARVOLANTO_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define MARVOLANTO_SANITIZED 1
#endif

namespace
{
// Kept per thread, so allocations on other threads neither disturb the tally nor need a lock.
thread_local bool counting = false;
thread_local long counted = 0;

void count()
{
    if (counting)
        ++counted;
}
} // namespace

void CountingAllocator::start()
{
    counted = 0;
    counting = true;
}

long CountingAllocator::stop()
{
    counting = false;
    return counted;
}

#ifdef MARVOLANTO_SANITIZED
const bool CountingAllocator::countsMalloc = false;

void* operator new(std::size_t size)
{
    count();
    // malloc(0) may return null, which would end in bad_alloc here; asking for one byte avoids
    // that.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
#else
const bool CountingAllocator::countsMalloc = true;

// glibc's own entry points, under the names it exports them for a program that replaces the
// allocator's public functions.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);
extern "C" void __libc_free(void* memory);

extern "C" void* malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t number, std::size_t size)
{
    count();
    return __libc_calloc(number, size);
}

extern "C" void* realloc(void* memory, std::size_t size)
{
    // Counts each call, even one that shrinks a block or resizes it in place.
    count();
    return __libc_realloc(memory, size);
}

extern "C" void free(void* memory)
{
    __libc_free(memory);
}

// Counted once, by malloc.
void* operator new(std::size_t size)
{
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
#endif

void* operator new[](std::size_t size)
{
    // Counting is left to the single-object form, so new int[4] adds one.
    return operator new(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
