/*
 * Replaces the global operator new and delete with malloc and free, and counts per thread the
 * calls to new between start() and stop().
 */
#include "CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long counted = 0;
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

void* operator new(std::size_t size)
{
    if (counting)
        ++counted;
    // malloc(0) may return null, which would look like exhausted memory here.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    // Forwarding makes an array count once.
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
