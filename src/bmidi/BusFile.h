// Opening the bus's own files safely: never through a symbolic link, never blocking on a FIFO or
// a device put in a file's place, only ever a regular file, and with a mode that only the user
// can use whatever the umask.
#pragma once

#include "UniqueFd.h"

#include <string>

namespace bmidi
{

// Opens dirFd/name with flags (O_RDONLY, O_RDWR, O_WRONLY, with O_CREAT, O_TRUNC or O_EXCL as
// wanted). An empty descriptor on failure, with the reason (naming path) in the last error.
UniqueFd openBusFile(int dirFd, const std::string& name, int flags, const std::string& path);

} // namespace bmidi
