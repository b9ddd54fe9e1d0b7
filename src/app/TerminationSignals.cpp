/*
 * Carries SIGTERM and SIGINT from the signal handler to the message thread through a pipe. The
 * handler writes one byte, a waiting thread reads it and posts the callback, and the destructor
 * ends that thread with a different byte. The handler finds the pipe through a file-wide variable,
 * so one instance at a time can receive signals.
 */
#include "app/TerminationSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
std::atomic<int> signalPipe{-1};

constexpr char terminateByte = 't';
constexpr char stopByte = 's';

void onSignal(int)
{
    // Only async-signal-safe work here: one byte down the pipe.
    const int fd = signalPipe.load();
    if (fd >= 0)
    {
        const char byte = terminateByte;
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
}
} // namespace

TerminationSignals::TerminationSignals(std::function<void()> callback)
    : onTerminate(std::move(callback))
{
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;

    signalPipe.store(pipeEnds[1]);
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a signal could interrupt the waiter's blocking read, and its loop would
    // end.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    waiter = std::thread([this] { waitForSignal(); });
}

TerminationSignals::~TerminationSignals()
{
    // Still -1 when pipe2 failed: no handler was installed and no thread started.
    if (pipeEnds[1] < 0)
        return;

    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signalPipe.store(-1);

    const char byte = stopByte;
    [[maybe_unused]] const auto written = ::write(pipeEnds[1], &byte, 1);
    // The waiter must have finished reading before the descriptors are closed.
    waiter.join();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

void TerminationSignals::waitForSignal()
{
    char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1)
    {
        if (byte == stopByte)
            return;
        juce::MessageManager::callAsync(onTerminate);
    }
}
