#include "BusListing.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "HexBytes.h"
#include "bmidilib2.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace bmidi::tool
{
namespace
{

struct MonitoredPort
{
    std::string name;
    // Set once the reader is open; the first messages may arrive before that.
    std::atomic<BMIDI_AppConnection*> reader{nullptr};
    std::int64_t reportedLost = 0;
};

// A reader that fell behind (a terminal paused, a slow pipe) lost messages at the sender; it says
// how many, on stderr, as soon as it learns of them.
void reportLosses(MonitoredPort& port)
{
    const std::int64_t lost = BMIDI_AppGetLostCount(port.reader.load());
    if (lost <= port.reportedLost)
        return;
    std::fprintf(stderr, "bmidi: %s: %lld messages lost (read too slowly)\n", port.name.c_str(),
                 static_cast<long long>(lost - port.reportedLost));
    port.reportedLost = lost;
}

long long monotonicMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Runs on the library's reader threads. One write per line keeps lines from different ports whole,
// and leaves nothing in a buffer when the monitor is stopped.
void printMessage(const unsigned char* bytes, int32_t count, void* user)
{
    const long long receivedAt = monotonicMicroseconds();
    auto* port = static_cast<MonitoredPort*>(user);
    reportLosses(*port);
    const std::string line =
        std::to_string(receivedAt) + '\t' + port->name + '\t' + formatHexBytes(bytes, count) + '\n';
    std::size_t done = 0;
    while (done < line.size())
    {
        const ssize_t wrote = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            // Nobody reads our output any more: stop like an interrupted monitor.
            ::kill(::getpid(), SIGTERM);
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

} // namespace

int monitorCommand(const Arguments& arguments)
{
    if (arguments.empty())
        return complain(exitBadInput, "usage: bmidi monitor PORT...");
    if (!busAvailable())
        return exitFailure;
    const auto listed = listBusPorts();
    if (!listed)
        return complainAboutBus(exitFailure, "the bus cannot be read");
    for (const auto& name : arguments)
        if (!hasPortNamed(*listed, name))
            return complain(exitBadInput, "no port named \"" + name + "\"");

    // Blocked before the library starts its threads, so the signals wait for sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<std::unique_ptr<MonitoredPort>> ports;
    int status = exitSuccess;
    for (const auto& name : arguments)
    {
        auto port = std::make_unique<MonitoredPort>();
        port->name = name;
        int error = BMIDI_OK;
        port->reader = BMIDI_AppOpenReader(name.c_str(), printMessage, port.get(), &error);
        if (port->reader.load() == nullptr)
        {
            status =
                complain(exitFailure, "cannot read \"" + name + "\" (error " + std::to_string(error) + ")");
            break;
        }
        ports.push_back(std::move(port));
    }
    if (status == exitSuccess)
    {
        std::fputs("ready\n", stderr);
        int received = 0;
        sigwait(&stopSignals, &received);
    }
    for (const auto& port : ports)
        BMIDI_AppClose(port->reader.load());
    return status;
}

} // namespace bmidi::tool
