#pragma once

/** Counts the allocations a thread makes while it asks for counting: the test program replaces
    the global operator new with one that counts, and (outside sanitizer builds, whose runtimes
    own the C allocator) malloc, calloc and realloc too, which the framework's MidiMessage uses
    for a message longer than it keeps inline. */
namespace CountingAllocator
{
/** Whether the C allocator's calls are counted too. */
extern const bool countsMalloc;

void start();
/** Stops counting on this thread and returns what it counted since start(). */
long stop();
} // namespace CountingAllocator
