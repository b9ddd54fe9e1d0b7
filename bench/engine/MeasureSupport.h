// What the engine's measurers share: a bus of their own, the engine host and a relay in child
// processes, a load of busy cores, arrival stamps, and distributions reported as p50/p99/max.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace measure
{

using Clock = std::chrono::steady_clock;

/** Points BMIDI_BUS_DIR at a fresh folder of its own. */
void useOwnBus();

/** The folder this program lives in (the engine host is beside it). */
std::string programFolder();

/** A child process started from argv, stopped with SIGTERM at the end. When it says "ready" on
    its standard error, ready is set. */
class Child
{
public:
    explicit Child(std::vector<std::string> arguments, bool waitForReady = true);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void pause();
    void resume();

    bool ready = false;
    pid_t pid = -1;
};

/** Both cores busy, for as long as it lives: stress-ng --cpu 2 where installed, else two busy
    loops of our own at normal priority. */
class CpuLoad
{
public:
    explicit CpuLoad(bool on);
    ~CpuLoad();
    std::string describe() const { return description; }

private:
    pid_t pid = -1;
    std::string description = "no added load";
};

/** Arrival times of numbered messages on one reader: message i is known by its bytes. */
struct Arrivals
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::uint32_t, Clock::time_point>> stamps;

    static void receive(const unsigned char* bytes, int32_t count, void* user);
    /** Waits (bounded) until the message numbered key arrived; false when it did not. */
    bool waitFor(std::uint32_t key, std::chrono::milliseconds limit);
    std::size_t count();
};

/** A distribution in microseconds: "p50 … p99 … max …". */
struct Distribution
{
    std::vector<double> micros;
    double at(double quantile) const;
    std::string describe() const;
};

std::uint32_t keyOf(const unsigned char* bytes, int count);

} // namespace measure
