#include "Outlet.h"

#include <cerrno>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace bmidi
{
namespace
{

// How often a waiting sender looks at whether the receiver took something off its queue; the
// kernel only reports room once three quarters of the queue are free.
constexpr int pollSliceMilliseconds = 5;

} // namespace

Outlet::Outlet(UniqueFd connectedSocket)
    : socketFd(std::move(connectedSocket))
{
}

int Outlet::queuedBytes() const
{
    int queued = 0;
    return ::ioctl(socketFd.get(), SIOCOUTQ, &queued) == 0 ? queued : -1;
}

Outlet::Delivery Outlet::send(const unsigned char* bytes, int count)
{
    using Clock = std::chrono::steady_clock;
    bool waiting = false;
    int lastQueued = 0;
    Clock::time_point lastProgress{};
    for (;;)
    {
        if (::send(socketFd.get(), bytes, static_cast<std::size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
        {
            stalled = false;
            return Delivery::sent;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Delivery::gone;
        if (stalled)
            return Delivery::dropped;

        const int queued = queuedBytes();
        const auto now = Clock::now();
        // Without a queue length from the kernel, the wait simply ends after stallLimit.
        if (!waiting || (queued >= 0 && queued < lastQueued))
        {
            waiting = true;
            lastQueued = queued;
            lastProgress = now;
        }
        else if (now - lastProgress >= stallLimit)
        {
            stalled = true;
            return Delivery::dropped;
        }
        pollfd room{socketFd.get(), POLLOUT, 0};
        ::poll(&room, 1, pollSliceMilliseconds);
    }
}

} // namespace bmidi
