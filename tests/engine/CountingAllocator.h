#pragma once

/** Counts the allocations a thread makes while it asks for counting: the test program replaces
    the global operator new with one that counts. */
namespace CountingAllocator
{
void start();
/** Stops counting on this thread and returns what it counted since start(). */
long stop();
} // namespace CountingAllocator
