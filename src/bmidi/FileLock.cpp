#include "FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace bmidi
{

UniqueFd lockFile(int dirFd, const std::string& name, LockKind kind, bool wait)
{
    UniqueFd file(::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!file)
        return {};
    const int operation = (kind == LockKind::shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
    int result;
    do
        result = ::flock(file.get(), operation);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return {};
    return file;
}

} // namespace bmidi
