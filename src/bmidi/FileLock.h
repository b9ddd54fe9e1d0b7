// Advisory whole-file locks (flock): the kernel drops them when their holder dies, so a crashed
// process never leaves the bus or a port locked.
#pragma once

#include "UniqueFd.h"

#include <chrono>
#include <string>

namespace bmidi
{

enum class LockKind
{
    shared,
    exclusive
};

// Opens (creating if needed) the file at dirFd/name, whose full path is path, and locks it,
// trying until patience has passed (zero: once). Holds the lock while the returned descriptor
// is open; an empty descriptor means the lock was not obtained, and timedOut says whether
// another holder was the reason (else the last error says what failed).
UniqueFd lockFile(int dirFd, const std::string& name, const std::string& path, LockKind kind,
                  std::chrono::milliseconds patience, bool* timedOut = nullptr);

} // namespace bmidi
