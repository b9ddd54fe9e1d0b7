// Measures the program's JACK ports from outside its process: marvolanto-enginehost (beside this
// program) on a bus folder of its own, with jackd (dummy driver, 48 kHz) under a server name of
// its own. Run it inside scripts/isolated.sh, through scripts/private-shm.sh: its servers and
// their clients then use a /dev/shm of their own, and a server it leaves behind never takes a
// place in the machine's table of JACK servers (room for 8).
//
//   jack_measure latency [notes]   input (bus loopback) to bus port 01 and to JACK "Port 01",
//                                  note-ons while playing, at periods of 64, 256 and 1024 frames;
//                                  the delay JACK adds to the bus and its jitter
//   jack_measure idle [seconds]    CPU of the idle engine host: JACK switched off, no server, and
//                                  a server at each period
//   jack_measure start [runs]      time until the engine host is ready: JACK switched off, no
//                                  server, a server running

#include "MeasureSupport.h"
#include "bmidi/bmidilib2.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace measure;

namespace
{
constexpr int sampleRate = 48000;
constexpr int periods[] = {64, 256, 1024};
// The goal: JACK adds at most one period and this much to the bus.
constexpr double addedSlackMicros = 200.0;

std::int64_t monotonicMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

void quiet(const char*) {}

/** Whether this process runs in the /dev/shm of its own that scripts/private-shm.sh makes. */
bool inPrivateShm()
{
    const char* named = std::getenv("MARVOLANTO_PRIVATE_SHM");
    char link[64] = {};
    const auto length = readlink("/proc/self/ns/mnt", link, sizeof link - 1);
    return named != nullptr && length > 0 && std::string(link, (size_t)length) == named;
}

std::string hostProgram()
{
    return programFolder() + "/marvolanto-enginehost";
}

/** command in a network namespace of its own (the server reaches no network, whatever its driver;
    its sockets are files, so clients outside still find it). A user who is not root keeps their
    own id, after which libjack names the server's files. */
std::vector<std::string> isolated(std::vector<std::string> command)
{
    std::vector<std::string> wrapped{"unshare"};
    if (geteuid() != 0)
        wrapped.emplace_back("--map-current-user");
    wrapped.emplace_back("-n");
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

/** jackd with the dummy driver in a network namespace and under a name of its own, for as long
    as it lives. */
class Server
{
public:
    explicit Server(int period)
        : name("marvolanto-measure-" + std::to_string(getpid()) + "-" + std::to_string(period))
        , process(isolated({"jackd", "--no-mlock", "-n", name, "-d", "dummy", "-r",
                            std::to_string(sampleRate), "-p", std::to_string(period)}),
                  false)
    {
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        for (int attempt = 0; attempt < 500 && !running; ++attempt)
        {
            if (auto* client = open("measure-start"))
            {
                jack_client_close(client);
                running = true;
            }
            else
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }

    jack_client_t* open(const char* clientName) const
    {
        jack_status_t status{};
        return jack_client_open(clientName, (jack_options_t)(JackNoStartServer | JackServerName), &status,
                                name.c_str());
    }

    const std::string name;
    Child process;
    bool running = false;
};

/** A JACK client reading "Marvolanto:Port 01": each note-on with the time JACK gives it (the
    period's start plus its frame, on this process's monotonic clock) and the time the reader saw
    it. The process callback only writes into a fixed array. */
class JackReader
{
public:
    struct Arrival
    {
        std::uint32_t key;
        std::int64_t frameTime;
        std::int64_t seen;
    };

    explicit JackReader(const Server& server)
        : client(server.open("measure"))
    {
        if (client == nullptr)
            return;
        input = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &JackReader::process, this);
        jack_activate(client);
        for (int attempt = 0; attempt < 500 && !connected; ++attempt)
        {
            connected = jack_connect(client, "Marvolanto:Port 01", "measure:in") == 0;
            if (!connected)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~JackReader()
    {
        if (client != nullptr)
            jack_client_close(client);
    }

    std::map<std::uint32_t, Arrival> arrivals() const
    {
        std::map<std::uint32_t, Arrival> found;
        const auto n = count.load(std::memory_order_acquire);
        for (size_t i = 0; i < n; ++i)
            found.emplace(stamps[i].key, stamps[i]);
        return found;
    }

    bool connected = false;

private:
    static int process(jack_nframes_t frames, void* user)
    {
        auto* self = static_cast<JackReader*>(user);
        jack_nframes_t first = 0;
        jack_time_t start = 0, next = 0;
        float period = 0.0f;
        jack_get_cycle_times(self->client, &first, &start, &next, &period);
        const auto seen = monotonicMicros();
        const auto offset = (std::int64_t)jack_get_time() - seen;
        void* buffer = jack_port_get_buffer(self->input, frames);
        for (uint32_t e = 0; e < jack_midi_get_event_count(buffer); ++e)
        {
            jack_midi_event_t event{};
            if (jack_midi_event_get(&event, buffer, e) != 0 || event.size != 3 ||
                (event.buffer[0] & 0xf0) != 0x90)
                continue;
            const auto n = self->count.load(std::memory_order_relaxed);
            if (n >= self->stamps.size())
                break;
            const auto frameTime =
                (std::int64_t)start + (std::int64_t)std::llround(event.time * period / frames);
            self->stamps[n] = {keyOf(event.buffer, 3), frameTime - offset, seen};
            self->count.store(n + 1, std::memory_order_release);
        }
        return 0;
    }

    jack_client_t* client;
    jack_port_t* input = nullptr;
    std::array<Arrival, 8192> stamps{};
    std::atomic<size_t> count{0};
};

int latency(int notes)
{
    std::printf(
        "input (bus loopback) to \"Marvolanto Port 01\" on the bus and to JACK \"Marvolanto:Port 01\",\n"
        "%d note-ons while playing (a legato line, 2 to 9 ms apart), jackd dummy driver at %d Hz\n",
        notes, sampleRate);
    bool allWithin = true;
    for (int period : periods)
    {
        useOwnBus();
        Server server(period);
        if (!server.running)
        {
            std::fprintf(stderr, "jackd did not start\n");
            return 1;
        }
        Child host({hostProgram(), "--voices", "1", "--route", "0:0"});
        JackReader jack(server);
        Arrivals bus;
        auto* reader = BMIDI_AppOpenReader("Marvolanto Port 01", &Arrivals::receive, &bus, nullptr);
        int error = 0;
        auto* keys = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
        if (!host.ready || !jack.connected || reader == nullptr || keys == nullptr)
        {
            std::fprintf(stderr, "the engine host or its ports are not there\n");
            return 1;
        }

        std::mt19937 random(7);
        std::uniform_int_distribution<int> gapMicros(2000, 9000);
        std::vector<std::pair<std::uint32_t, std::int64_t>> sent;
        for (int i = 0; i < notes; ++i)
        {
            if (i > 0)
            {
                const unsigned char off[] = {0x80, (unsigned char)(48 + (i - 1) % 24), 0};
                BMIDI_AppWrite(keys, off, 3);
            }
            const unsigned char on[] = {0x90, (unsigned char)(48 + i % 24),
                                        (unsigned char)(1 + (i / 24) % 127)};
            sent.emplace_back(keyOf(on, 3), monotonicMicros());
            BMIDI_AppWrite(keys, on, 3);
            std::this_thread::sleep_for(std::chrono::microseconds(gapMicros(random)));
        }
        const unsigned char last[] = {0x80, (unsigned char)(48 + (notes - 1) % 24), 0};
        BMIDI_AppWrite(keys, last, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));

        std::map<std::uint32_t, std::int64_t> onBus;
        {
            std::lock_guard<std::mutex> lock(bus.mutex);
            for (auto& [key, when] : bus.stamps)
                onBus.emplace(
                    key,
                    std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count());
        }
        const auto onJack = jack.arrivals();
        Distribution busLatency, jackLatency, seenLatency, added;
        int lostBus = 0, lostJack = 0;
        for (auto& [key, when] : sent)
        {
            const auto b = onBus.find(key);
            const auto j = onJack.find(key);
            lostBus += b == onBus.end() ? 1 : 0;
            lostJack += j == onJack.end() ? 1 : 0;
            if (b != onBus.end())
                busLatency.micros.push_back((double)(b->second - when));
            if (j != onJack.end())
            {
                jackLatency.micros.push_back((double)(j->second.frameTime - when));
                seenLatency.micros.push_back((double)(j->second.seen - when));
            }
            if (b != onBus.end() && j != onJack.end())
                added.micros.push_back((double)(j->second.frameTime - b->second));
        }
        const double median = added.at(0.5);
        Distribution jitter;
        for (double a : added.micros)
            jitter.micros.push_back(std::abs(a - median));

        const double periodMicros = 1e6 * period / sampleRate;
        const bool addedWithin = added.at(0.99) <= periodMicros + addedSlackMicros;
        const bool jitterWithin = jitter.at(0.99) <= periodMicros;
        allWithin = allWithin && addedWithin && jitterWithin && lostJack == 0;
        std::printf("\nperiod %d frames (%.0f us)\n", period, periodMicros);
        std::printf("  input -> bus port               %s\n", busLatency.describe().c_str());
        std::printf("  input -> JACK port (frame time) %s\n", jackLatency.describe().c_str());
        std::printf("  input -> seen by a JACK reader  %s\n", seenLatency.describe().c_str());
        std::printf("  JACK adds to the bus            %s   goal p99 <= %.0f us: %s\n",
                    added.describe().c_str(), periodMicros + addedSlackMicros,
                    addedWithin ? "met" : "MISSED");
        std::printf("  jitter |added - p50|            %s   goal p99 <= %.0f us: %s\n",
                    jitter.describe().c_str(), periodMicros, jitterWithin ? "met" : "MISSED");
        std::printf("  lost: bus %d, JACK %d\n", lostBus, lostJack);
        BMIDI_AppClose(keys);
        BMIDI_AppClose(reader);
    }
    // A goal missed is a figure, not a failure to measure: it is reported, and only the latter
    // makes the exit status fail (the smoke run in CI measures far too briefly for goals).
    std::printf("\n%s\n", allWithin ? "every goal met, nothing lost" : "a goal MISSED or messages lost");
    return 0;
}

double cpuSeconds(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return 0.0;
    char text[2048] = {};
    const auto length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    std::string stat(text, length);
    unsigned long user = 0, system = 0;
    // Fields 14 and 15 (user and system time), counted after the command's closing parenthesis.
    std::sscanf(stat.c_str() + stat.rfind(')') + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                &user, &system);
    return (double)(user + system) / (double)sysconf(_SC_CLK_TCK);
}

double idleCpuPercent(int seconds)
{
    Child host({hostProgram(), "--voices", "1", "--route", "0:0"});
    // Let the JACK client find its server and settle first.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = cpuSeconds(host.pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 100.0 * (cpuSeconds(host.pid) - before) / seconds;
}

int idle(int seconds)
{
    std::printf("CPU of the idle engine host (mono, loopback on) over %d s, in %% of one core\n", seconds);
    useOwnBus();
    setenv("MARVOLANTO_JACK", "0", 1);
    std::printf("  JACK switched off (MARVOLANTO_JACK=0)   %.2f\n", idleCpuPercent(seconds));
    unsetenv("MARVOLANTO_JACK");
    setenv("JACK_DEFAULT_SERVER", "marvolanto-measure-no-server", 1);
    std::printf("  no JACK server                          %.2f\n", idleCpuPercent(seconds));
    for (int period : periods)
    {
        Server server(period);
        if (!server.running)
            return 1;
        std::printf("  JACK server, %4d frames a period       %.2f\n", period, idleCpuPercent(seconds));
    }
    return 0;
}

double startMillis()
{
    const auto started = Clock::now();
    Child host({hostProgram(), "--voices", "1", "--route", "0:0"});
    const auto ready = Clock::now();
    return host.ready ? std::chrono::duration<double, std::milli>(ready - started).count() : -1.0;
}

int start(int runs)
{
    std::printf("time from start to \"ready\" of the engine host (ports open), %d runs: p50 and max in ms\n",
                runs);
    useOwnBus();
    auto measureRuns = [&](const char* what)
    {
        Distribution d;
        for (int r = 0; r < runs; ++r)
            d.micros.push_back(startMillis() * 1000.0);
        std::printf("  %-40s p50 %.1f  max %.1f\n", what, d.at(0.5) / 1000.0, d.at(1.0) / 1000.0);
    };
    setenv("MARVOLANTO_JACK", "0", 1);
    measureRuns("JACK switched off (MARVOLANTO_JACK=0)");
    unsetenv("MARVOLANTO_JACK");
    setenv("JACK_DEFAULT_SERVER", "marvolanto-measure-no-server", 1);
    measureRuns("no JACK server");
    Server server(256);
    if (!server.running)
        return 1;
    measureRuns("JACK server running");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
    const std::string what = argc > 1 ? argv[1] : "";
    const int number = argc > 2 ? std::atoi(argv[2]) : 0;
    if (!inPrivateShm())
    {
        std::fprintf(stderr, "jack_measure starts JACK servers: run it through scripts/private-shm.sh\n");
        return 2;
    }
    if (what == "latency")
        return latency(number > 0 ? std::min(number, 3000) : 1000);
    if (what == "idle")
        return idle(number > 0 ? number : 10);
    if (what == "start")
        return start(number > 0 ? number : 10);
    std::fprintf(stderr, "usage: jack_measure latency [notes] | idle [seconds] | start [runs]\n");
    return 2;
}
