/*
 * Sends each message as one record, a header followed by the bytes, over a connected socket.
 * sendNow and sendWaiting both go through trySend and differ only in what they do when the queue
 * is full. They share the count of unreported drops and the stalled flag without a lock, so calls
 * on one Outlet must not overlap.
 */
#include "Outlet.h"

#include "Record.h"

#include <cerrno>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace bmidi
{
namespace
{

// How often a waiting writer looks at whether the receiver took something off its queue; the
// kernel only reports room once three quarters of the queue are free.
constexpr int pollSliceMilliseconds = 5;

bool isFull(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

Outlet::Outlet(UniqueFd connectedSocket)
    : socketFd(std::move(connectedSocket))
{
}

int Outlet::queuedBytes() const
{
    // -1 means unknown, which sendWaiting must not take for a shrinking queue.
    int queued = 0;
    return ::ioctl(socketFd.get(), SIOCOUTQ, &queued) == 0 ? queued : -1;
}

int Outlet::trySend(const unsigned char* bytes, int count)
{
    RecordHeader header;
    header.lostBefore = droppedSinceLastSent;
    iovec parts[2] = {{&header, recordHeaderBytes},
                      {const_cast<unsigned char*>(bytes), static_cast<std::size_t>(count)}};
    msghdr message = {};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    for (;;)
    {
        // MSG_NOSIGNAL makes a closed peer an error code instead of a SIGPIPE that could end the
        // process. After three drops, the next success carries lostBefore 3 and restarts the count
        // at 0.
        if (::sendmsg(socketFd.get(), &message, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
        {
            droppedSinceLastSent = 0;
            stalled = false;
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

Outlet::Delivery Outlet::sendNow(const unsigned char* bytes, int count)
{
    const int error = trySend(bytes, count);
    if (error == 0)
        return Delivery::sent;
    if (!isFull(error))
        return Delivery::gone;
    ++droppedSinceLastSent;
    return Delivery::dropped;
}

Outlet::Delivery Outlet::sendWaiting(const unsigned char* bytes, int count)
{
    using Clock = std::chrono::steady_clock;
    bool waiting = false;
    int lastQueued = 0;
    Clock::time_point lastProgress{};
    for (;;)
    {
        const int error = trySend(bytes, count);
        if (error == 0)
            return Delivery::sent;
        if (!isFull(error))
            return Delivery::gone;
        // A stalled receiver costs no further waits: a full queue drops at once until some send
        // succeeds and trySend clears the flag.
        if (stalled)
        {
            ++droppedSinceLastSent;
            return Delivery::dropped;
        }

        // Progress means a queue shorter than at the last progress. If 4000 bytes fall to 3000
        // after 150 ms, the 200 ms start again, so the drop comes at about 350 ms.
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
            ++droppedSinceLastSent;
            return Delivery::dropped;
        }
        pollfd room{socketFd.get(), POLLOUT, 0};
        ::poll(&room, 1, pollSliceMilliseconds);
    }
}

} // namespace bmidi
