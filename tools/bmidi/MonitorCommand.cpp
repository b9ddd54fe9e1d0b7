#include "BusListing.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "HexBytes.h"
#include "bmidilib2.h"

#include <cerrno>
#include <csignal>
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
    BMIDI_AppConnection* reader = nullptr;
};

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
    const auto* port = static_cast<const MonitoredPort*>(user);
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
    for (const auto& name : arguments)
        if (!hasPortNamed(listed, name))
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
        if (port->reader == nullptr)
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
        BMIDI_AppClose(port->reader);
    return status;
}

} // namespace bmidi::tool
