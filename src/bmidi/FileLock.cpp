/*
 * Repeats a non-blocking flock until it succeeds, fails for good or runs out of time, because
 * flock has no timeout of its own.
 */
#include "FileLock.h"

#include "BusFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

namespace bmidi
{
namespace
{

constexpr long retryNanoseconds = 2'000'000;

} // namespace

UniqueFd lockFile(int dirFd, const std::string& name, const std::string& path, LockKind kind,
                  std::chrono::milliseconds patience, bool* timedOut)
{
    if (timedOut != nullptr)
        *timedOut = false;
    UniqueFd file = openBusFile(dirFd, name, O_RDWR | O_CREAT, path);
    if (!file)
        return {};
    const int operation = (kind == LockKind::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;)
    {
        if (::flock(file.get(), operation) == 0)
            return file;
        if (errno == EINTR)
            continue;
        // The deadline is tested after an attempt, so zero patience still gives one try. With 10
        // ms, the 2 ms pauses allow about five more.
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            break;
        const timespec pause{0, retryNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    // errno still comes from the last flock here; a call placed before this line could overwrite
    // it.
    if (timedOut != nullptr)
        *timedOut = errno == EWOULDBLOCK;
    return {};
}

} // namespace bmidi
