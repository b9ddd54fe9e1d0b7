// Measures the engine from outside its process:
//   engine_measure latency bypass|mono|poly [notes]   input to port latency through the bus
//   engine_measure idle [seconds]                     CPU of an idle engine (poly mode, timers on)
//   engine_measure ticks [seconds]                    rate of the engine's millisecond tick
// The engine runs as marvolanto-enginehost beside this program, on a bus folder of its own.

#include "bmidi/bmidilib2.h"
#include "engine/MillisecondTicker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

std::string programFolder()
{
    char path[4096] = {};
    const auto length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string text(path, length > 0 ? (size_t)length : 0);
    return text.substr(0, text.rfind('/'));
}

/** marvolanto-enginehost in a child process, on the bus named by BMIDI_BUS_DIR. */
class Host
{
public:
    explicit Host(std::vector<std::string> arguments)
    {
        int errors[2];
        if (pipe(errors) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

        const auto program = programFolder() + "/marvolanto-enginehost";
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(errors[1]);

        // It says "ready" on its standard error once its ports are open.
        std::string line;
        char c = 0;
        while (read(errors[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(errors[0]);
        ready = line == "ready";
    }

    ~Host()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }

    bool ready = false;
    pid_t pid = -1;
};

struct Arrivals
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Clock::time_point> times;

    static void receive(const unsigned char*, int32_t, void* user)
    {
        auto* self = static_cast<Arrivals*>(user);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->times.push_back(Clock::now());
        }
        self->changed.notify_all();
    }

    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(2), [&] { return times.size() >= count; });
    }
};

void useOwnBus()
{
    char folder[] = "/tmp/engine-measure-XXXXXX";
    if (mkdtemp(folder) != nullptr)
        setenv("BMIDI_BUS_DIR", (std::string(folder) + "/bus").c_str(), 1);
}

void report(const char* what, std::vector<double> micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q)
    { return micros[std::min(micros.size() - 1, (size_t)(q * (double)micros.size()))]; };
    std::printf("%-10s n=%zu  p50 %.0f us  p99 %.0f us  max %.0f us\n", what, micros.size(), at(0.50),
                at(0.99), micros.back());
}

int latency(const std::string& mode, int notes)
{
    useOwnBus();
    std::vector<std::string> arguments;
    if (mode == "bypass")
        arguments = {"--bypass"};
    else if (mode == "mono")
        arguments = {"--voices", "1", "--route", "0:0"};
    else if (mode == "poly")
        // Every voice on row 0: a lone key sounds on the lowest voice, wherever that is.
        arguments = {"--voices", "3", "--route", "0:0,1:0,2:0", "--wait-time", "25"};
    else
        return 2;

    Host host(arguments);
    if (!host.ready)
    {
        std::fprintf(stderr, "the engine host did not start\n");
        return 1;
    }

    Arrivals arrivals;
    int error = 0;
    auto* reader = BMIDI_AppOpenReader("Marvolanto Port 01", &Arrivals::receive, &arrivals, &error);
    auto* writer = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    if (reader == nullptr || writer == nullptr)
        return 1;

    std::vector<double> noteOns, noteOffs;
    size_t expected = 0;
    for (int i = 0; i < notes; ++i)
    {
        const unsigned char note = (unsigned char)(48 + i % 24);
        const unsigned char on[] = {0x90, note, 100};
        const unsigned char off[] = {0x80, note, 0};

        auto sent = Clock::now();
        BMIDI_AppWrite(writer, on, 3);
        if (!arrivals.waitFor(++expected))
            return 1;
        noteOns.push_back(std::chrono::duration<double, std::micro>(arrivals.times.back() - sent).count());

        sent = Clock::now();
        BMIDI_AppWrite(writer, off, 3);
        if (!arrivals.waitFor(++expected))
            return 1;
        noteOffs.push_back(std::chrono::duration<double, std::micro>(arrivals.times.back() - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    BMIDI_AppClose(reader);
    BMIDI_AppClose(writer);
    std::printf("%s mode, loopback port to Marvolanto Port 01:\n", mode.c_str());
    report("note-on", noteOns);
    report("note-off", noteOffs);
    return 0;
}

double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15)
            stime = std::stoll(field);
    }
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

int idle(int seconds)
{
    useOwnBus();
    Host host({"--voices", "3", "--route", "0:0,1:1,2:2"});
    if (!host.ready)
        return 1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = cpuSeconds(host.pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = cpuSeconds(host.pid) - before;
    std::printf("idle engine (poly mode, both timers started): %.2f %% of one core over %d s\n",
                100.0 * used / seconds, seconds);
    return 0;
}

int ticks(int seconds)
{
    std::atomic<long long> count{0};
    MillisecondTicker ticker("measure",
                             [&]
                             {
                                 ++count;
                                 return true;
                             });
    ticker.start();
    const auto start = Clock::now();
    const long long first = count.load();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long last = count.load();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ticker.stop();
    std::printf("millisecond tick: %.1f ticks per second over %.1f s\n", (double)(last - first) / elapsed,
                elapsed);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "latency" && argc > 2)
        return latency(argv[2], argc > 3 ? std::atoi(argv[3]) : 1000);
    if (what == "idle")
        return idle(argc > 2 ? std::atoi(argv[2]) : 10);
    if (what == "ticks")
        return ticks(argc > 2 ? std::atoi(argv[2]) : 10);
    std::fprintf(
        stderr,
        "usage: engine_measure latency bypass|mono|poly [notes] | idle [seconds] | ticks [seconds]\n");
    return 2;
}
