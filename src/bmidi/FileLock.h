// Advisory whole-file locks (flock): the kernel drops them when their holder dies, so a crashed
// process never leaves the bus or a port locked.
#pragma once

#include "UniqueFd.h"

#include <string>

namespace bmidi
{

enum class LockKind
{
    shared,
    exclusive
};

// Opens (creating if needed) the file at dirFd/name and locks it; blocks until granted when wait
// is set, else gives up at once. Holds the lock while the returned descriptor is open; an empty
// descriptor means the lock was not obtained.
UniqueFd lockFile(int dirFd, const std::string& name, LockKind kind, bool wait);

} // namespace bmidi
