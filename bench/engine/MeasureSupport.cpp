/*
 * Support for benchmarks that time other processes from outside. A measuring program first points
 * the bus at a fresh folder, then starts its helper processes, which inherit that setting and
 * report on stderr when they are up. Optional CPU load runs beside them. Incoming messages are
 * stamped in a reader callback, matched to sent ones by a key built from their bytes, and the
 * resulting times are summarised as quantiles.
 */
#include "MeasureSupport.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace measure
{

// Call this before starting any Child: the folder reaches child processes only through the
// environment they inherit at spawn.
void useOwnBus()
{
    char folder[] = "/tmp/engine-measure-XXXXXX";
    if (mkdtemp(folder) != nullptr)
        setenv("BMIDI_BUS_DIR", (std::string(folder) + "/bus").c_str(), 1);
}

std::string programFolder()
{
    char path[4096] = {};
    const auto length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string text(path, length > 0 ? (size_t)length : 0);
    return text.substr(0, text.rfind('/'));
}

Child::Child(std::vector<std::string> arguments, bool waitForReady)
{
    int errors[2];
    if (pipe(errors) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // These pointers refer into the strings of arguments, which must stay unchanged until the
    // spawn call returns.
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, arguments[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before reading, or a child that exits without a word would
    // never produce end of file and the loop below would block.
    close(errors[1]);
    if (waitForReady && pid > 0)
    {
        std::string line;
        char c = 0;
        while (read(errors[0], &c, 1) == 1 && c != '\n')
            line += c;
        // Only the first stderr line counts, and it must match exactly; an early exit leaves ready
        // unset.
        ready = line == "ready";
    }
    close(errors[0]);
}

Child::~Child()
{
    if (pid <= 0)
        return;
    // A child halted by pause() would not act on SIGTERM until continued, and waitpid would then
    // wait forever.
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

void Child::pause()
{
    kill(pid, SIGSTOP);
}

void Child::resume()
{
    kill(pid, SIGCONT);
}

CpuLoad::CpuLoad(bool on)
{
    if (!on)
        return;
    if (system("command -v stress-ng >/dev/null 2>&1") == 0)
    {
        const char* argv[] = {"stress-ng", "--cpu", "2", "--quiet", nullptr};
        if (posix_spawnp(&pid, "stress-ng", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0)
            description = "stress-ng --cpu 2";
        return;
    }
    pid = fork();
    if (pid == 0)
    {
        std::atomic<unsigned long> spins{0};
        auto spin = [&spins]
        {
            for (;;)
                spins.fetch_add(1, std::memory_order_relaxed);
        };
        // Neither loop returns, so the forked process occupies two threads until the destructor's
        // signals end it.
        std::thread second(spin);
        spin();
    }
    description = "two busy loops (stress-ng not installed)";
}

CpuLoad::~CpuLoad()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Packs three bytes into one number, so 0x90 0x3C 0x64 gives 0x903C64; shorter messages all share
// key 0.
std::uint32_t keyOf(const unsigned char* bytes, int count)
{
    return count >= 3 ? (std::uint32_t)bytes[0] << 16 | (std::uint32_t)bytes[1] << 8 | bytes[2] : 0;
}

void Arrivals::receive(const unsigned char* bytes, int32_t count, void* user)
{
    // Stamped before the priority change and the lock, so neither adds to the measured latency.
    const auto now = Clock::now();
    // The measuring reader runs at real-time priority where it may, so that a loaded machine
    // shows in what is measured, not in the measuring.
    thread_local bool raised = false;
    if (!std::exchange(raised, true))
    {
        sched_param parameters{};
        parameters.sched_priority = 20;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
    }
    auto* self = static_cast<Arrivals*>(user);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->stamps.emplace_back(keyOf(bytes, count), now);
    }
    self->changed.notify_all();
}

bool Arrivals::waitFor(std::uint32_t key, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit,
                            [&] {
                                // Searches newest first, and a key that arrived before the call
                                // also satisfies the wait at once.
                                return std::any_of(stamps.rbegin(), stamps.rend(),
                                                   [&](const auto& s) { return s.first == key; });
                            });
}

std::size_t Arrivals::count()
{
    std::lock_guard<std::mutex> lock(mutex);
    return stamps.size();
}

double Distribution::at(double quantile) const
{
    if (micros.empty())
        return 0.0;
    auto sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    // With four samples, 0.5 picks index 2, the third smallest; 1.0 would give index 4 and is held
    // to 3.
    return sorted[std::min(sorted.size() - 1, (size_t)(quantile * (double)sorted.size()))];
}

std::string Distribution::describe() const
{
    if (micros.empty())
        return "no samples";
    char text[160];
    std::snprintf(text, sizeof text, "p50 %7.0f us  p99 %7.0f us  max %7.0f us  (n=%zu)", at(0.50), at(0.99),
                  *std::max_element(micros.begin(), micros.end()), micros.size());
    return text;
}

} // namespace measure
