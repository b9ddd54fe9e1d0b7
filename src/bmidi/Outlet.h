// One connection a message leaves through. Sending to a port's readers never waits: a reader
// whose queue is full loses the message, which is counted and told to it with the next message
// that gets through, so a slow or stopped reader costs only itself. A write to a port's owner
// may wait for an owner that is behind but still reading (the writing application chose that
// one destination), and stops waiting once the owner made no progress for stallLimit.
#pragma once

#include "UniqueFd.h"

#include <chrono>
#include <cstdint>

namespace bmidi
{

class Outlet
{
public:
    explicit Outlet(UniqueFd connectedSocket);

    enum class Delivery
    {
        sent,
        dropped, // the receiver's queue is full (sendNow) or it is stalled (sendWaiting)
        gone     // the receiver closed or its process died
    };

    Delivery sendNow(const unsigned char* bytes, int count);
    Delivery sendWaiting(const unsigned char* bytes, int count);

    // Long enough for a live receiver on a loaded machine to take one message off a full queue,
    // short enough that one hung receiver costs a writer one audible hiccup, not a hang.
    static constexpr std::chrono::milliseconds stallLimit{200};

private:
    // 0 when sent, else the errno of the failed send.
    int trySend(const unsigned char* bytes, int count);
    int queuedBytes() const;

    UniqueFd socketFd;
    bool stalled = false;
    std::uint32_t droppedSinceLastSent = 0;
};

} // namespace bmidi
