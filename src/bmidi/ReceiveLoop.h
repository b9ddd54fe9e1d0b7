// A library thread that accepts connections on a listening socket and hands every message that
// arrives on them to a handler, with the number of messages the sender dropped just before it,
// until it is stopped.
#pragma once

#include "UniqueFd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace bmidi
{

class ReceiveLoop
{
public:
    using Handler = std::function<void(const unsigned char* bytes, int count, std::uint32_t lostBefore)>;

    // Nothing when the thread cannot be started.
    static std::unique_ptr<ReceiveLoop> start(UniqueFd listeningSocket, Handler handler);

    // No handler call starts once this returns. Called from the handler itself, it returns at once
    // and the thread ends when the handler does.
    ~ReceiveLoop();
    ReceiveLoop(const ReceiveLoop&) = delete;
    ReceiveLoop& operator=(const ReceiveLoop&) = delete;

private:
    struct Worker;
    ReceiveLoop(std::shared_ptr<Worker> sharedWorker, std::thread runningThread);

    std::shared_ptr<Worker> worker;
    std::thread thread;
};

} // namespace bmidi
