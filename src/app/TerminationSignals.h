#pragma once

#include <functional>
#include <thread>

/** Turns SIGTERM and SIGINT into a call on the message thread, so a service manager, a test or
    Ctrl+C in the terminal ends the program like a confirmed quit: everything shuts down in
    order and the ports are disconnected. */
class TerminationSignals
{
public:
    explicit TerminationSignals(std::function<void()> onTerminate);
    ~TerminationSignals();

private:
    void waitForSignal();

    std::function<void()> onTerminate;
    int pipeEnds[2] = {-1, -1};
    std::thread waiter;
};
