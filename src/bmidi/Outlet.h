// One connection a message leaves through, with the bus's flow control: a receiver that is alive
// but behind makes the sender wait for room, so nothing disappears in normal use; a receiver that
// made no progress for stallLimit is treated as stopped, and its messages are dropped without
// waiting until it reads again.
#pragma once

#include "UniqueFd.h"

#include <chrono>

namespace bmidi
{

class Outlet
{
public:
    explicit Outlet(UniqueFd connectedSocket);

    enum class Delivery
    {
        sent,
        dropped, // the receiver is stalled
        gone     // the receiver closed or its process died
    };

    Delivery send(const unsigned char* bytes, int count);

    // Long enough for a live receiver on a loaded machine to take one message off a full queue,
    // short enough that one hung receiver costs a sender one audible hiccup, not a hang.
    static constexpr std::chrono::milliseconds stallLimit{200};

private:
    int queuedBytes() const;

    UniqueFd socketFd;
    bool stalled = false;
};

} // namespace bmidi
