// Measures the engine as a musician meets it, from outside its process (marvolanto-enginehost
// beside this program, on a bus folder of its own). Every measure takes --load to run it with
// both cores busy.
//
//   engine_measure latency bypass|mono|poly [notes]  input to port note-on latency while playing
//                                                     (overlapping notes, note-offs always
//                                                     queued), beside a relay doing the same two
//                                                     bus hops, in one run; losses counted
//   engine_measure otherports [messages]              latency on another port with no slow
//                                                     reader, a slow reader and a stopped reader
//                                                     of port 01, in one run
//   engine_measure sysex [seconds] [bytes]            a flood of system exclusive into the
//                                                     loopback in bypass: resident memory before,
//                                                     during and after it, and note-on latency
//                                                     from another input and from the loopback
//                                                     with and without it, in one run
//   engine_measure ticks [seconds]                    gaps between the delay queue's ticks
//   engine_measure idle [seconds]                     CPU of an idle engine

#include "MeasureSupport.h"
#include "bmidi/bmidilib2.h"
#include "engine/DelayedMidiMessageTimer.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace measure;

namespace
{

std::string hostProgram()
{
    return programFolder() + "/marvolanto-enginehost";
}

std::string selfProgram()
{
    return programFolder() + "/engine_measure";
}

// ---- Child roles -------------------------------------------------------------------------

void waitForTermination()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    int received = 0;
    sigwait(&stop, &received);
}

// Reads "Relay In" and sends every message on to "Relay Out" from the library's receive thread:
// the same two bus hops as the engine's loopback to port path, with nothing in between.
int relay()
{
    static void* out = nullptr;
    BMIDI_AddPort("Relay", "Relay In", "", nullptr);
    BMIDI_AddPort("Relay", "Relay Out", "", nullptr);
    void* in = nullptr;
    if (BMIDI_Connect("Relay", 1, BMIDI_MODE_SEND, nullptr, nullptr, &out) != BMIDI_OK ||
        BMIDI_Connect(
            "Relay", 0, BMIDI_MODE_RECEIVE,
            [](void*, const unsigned char* bytes, int32_t count, void*) { BMIDI_Send(out, bytes, count); },
            nullptr, &in) != BMIDI_OK)
        return 1;
    std::fputs("ready\n", stderr);
    waitForTermination();
    BMIDI_Disconnect(in, BMIDI_MODE_RECEIVE);
    BMIDI_Disconnect(out, BMIDI_MODE_SEND);
    return 0;
}

// Reads a port, taking the given time over every message, as a busy application would.
int slowReader(const std::string& port, int microsPerMessage)
{
    static int pause = microsPerMessage;
    auto* reader = BMIDI_AppOpenReader(
        port.c_str(),
        [](const unsigned char*, int32_t, void*)
        { std::this_thread::sleep_for(std::chrono::microseconds(pause)); },
        nullptr, nullptr);
    if (reader == nullptr)
        return 1;
    std::fputs("ready\n", stderr);
    waitForTermination();
    BMIDI_AppClose(reader);
    return 0;
}

// ---- Latency while playing ---------------------------------------------------------------

struct Path
{
    const char* name;
    BMIDI_AppConnection* writer;
    Arrivals arrivals;
    BMIDI_AppConnection* reader;
    std::vector<std::pair<std::uint32_t, Clock::time_point>> sent;
};

// One note of a legato line: each key is pressed as the previous one is released, so a
// note-off is always waiting in the engine's queue (Analysis Time + 1 ms) when a note-on comes.
void playNote(Path& path, int index)
{
    const auto note = (unsigned char)(48 + index % 24);
    const auto velocity = (unsigned char)(1 + (index / 24) % 127);
    if (index > 0)
    {
        const unsigned char off[] = {0x80, (unsigned char)(48 + (index - 1) % 24), 0};
        BMIDI_AppWrite(path.writer, off, 3);
    }
    const unsigned char on[] = {0x90, note, velocity};
    path.sent.emplace_back(keyOf(on, 3), Clock::now());
    BMIDI_AppWrite(path.writer, on, 3);
}

// Latencies of the note-ons that arrived, and how many never did.
std::pair<Distribution, int> latencies(Path& path)
{
    std::map<std::uint32_t, Clock::time_point> arrived;
    {
        std::lock_guard<std::mutex> lock(path.arrivals.mutex);
        for (auto& [key, when] : path.arrivals.stamps)
            if ((key >> 16) == 0x90 && !arrived.count(key))
                arrived[key] = when;
    }
    Distribution d;
    int lost = 0;
    for (auto& [key, when] : path.sent)
    {
        auto found = arrived.find(key);
        if (found == arrived.end())
            ++lost;
        else
            d.micros.push_back(std::chrono::duration<double, std::micro>(found->second - when).count());
    }
    return {d, lost};
}

int latency(const std::string& mode, int notes, bool load)
{
    useOwnBus();
    std::vector<std::string> arguments{hostProgram()};
    if (mode == "bypass")
        arguments.push_back("--bypass");
    else if (mode == "mono")
        arguments.insert(arguments.end(), {"--voices", "1", "--route", "0:0"});
    else if (mode == "poly")
        // Every voice on row 0: a lone key sounds on the lowest voice, wherever that is.
        arguments.insert(arguments.end(), {"--voices", "3", "--route", "0:0,1:0,2:0", "--wait-time", "25"});
    else
        return 2;

    Child host(arguments);
    Child relayProcess({selfProgram(), "relay"});
    if (!host.ready || !relayProcess.ready)
    {
        std::fprintf(stderr, "the engine host or the relay did not start\n");
        return 1;
    }
    CpuLoad cpu(load);

    Path engine{"engine", nullptr, {}, nullptr, {}};
    Path direct{"relay", nullptr, {}, nullptr, {}};
    int error = 0;
    engine.writer = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    engine.reader = BMIDI_AppOpenReader("Marvolanto Port 01", &Arrivals::receive, &engine.arrivals, &error);
    direct.writer = BMIDI_AppOpenWriter("Relay In", &error);
    direct.reader = BMIDI_AppOpenReader("Relay Out", &Arrivals::receive, &direct.arrivals, &error);
    if (!engine.writer || !engine.reader || !direct.writer || !direct.reader)
        return 1;

    // Blocks of notes taken in turn, so both paths play under the same conditions. The relay is
    // the bus alone: its thread keeps normal scheduling, as a plain application's would.
    constexpr int block = 100;
    // In poly mode a key is assigned when the analysis window (25 ms) ends: keys a little further
    // apart than that, so that each one sounds.
    const auto noteInterval = std::chrono::milliseconds(mode == "poly" ? 40 : 10);
    for (int start = 0; start < notes; start += block)
        for (Path* path : {&engine, &direct})
            for (int i = start; i < std::min(notes, start + block); ++i)
            {
                playNote(*path, i);
                std::this_thread::sleep_for(noteInterval);
            }
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::printf("%s mode, while playing (a key every %lld ms, pressed as the last is released), %s:\n",
                mode.c_str(), (long long)noteInterval.count(), cpu.describe().c_str());
    for (Path* path : {&engine, &direct})
    {
        const auto [d, lost] = latencies(*path);
        std::printf("  %-7s note-on  %s  lost %d of %zu\n", path->name, d.describe().c_str(), lost,
                    path->sent.size());
        BMIDI_AppClose(path->reader);
        BMIDI_AppClose(path->writer);
    }
    return 0;
}

// ---- Other ports with slow readers -------------------------------------------------------

int otherPorts(int messages, bool load)
{
    useOwnBus();
    Child host({hostProgram(), "--bypass"});
    if (!host.ready)
        return 1;
    CpuLoad cpu(load);
    int error = 0;
    auto* keys = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    if (keys == nullptr)
        return 1;

    struct Scenario
    {
        const char* name;
        int microsPerMessage; // -1: no slow reader; 0: a reader stopped with SIGSTOP
    };
    const Scenario scenarios[] = {
        {"no slow reader", -1}, {"slow reader (5 ms/message)", 5000}, {"stopped reader", 0}};
    constexpr auto interval = std::chrono::microseconds(2000);
    std::printf("Latency on Marvolanto Port 02 while port 01 has ..., bypass, a message every %lld us, %s:\n",
                (long long)interval.count(), cpu.describe().c_str());
    int sequence = 0;
    for (const auto& scenario : scenarios)
    {
        std::unique_ptr<Child> slow;
        if (scenario.microsPerMessage >= 0)
        {
            slow = std::make_unique<Child>(
                std::vector<std::string>{selfProgram(), "slowreader", "Marvolanto Port 01",
                                         std::to_string(scenario.microsPerMessage)});
            if (scenario.microsPerMessage == 0)
                slow->pause();
        }
        Path other{scenario.name, keys, {}, nullptr, {}};
        other.reader = BMIDI_AppOpenReader("Marvolanto Port 02", &Arrivals::receive, &other.arrivals, &error);
        for (int i = 0; i < messages; ++i, ++sequence)
        {
            // Polyphonic pressure: in bypass it leaves at once, like a note-on.
            const unsigned char pressure[] = {0xA0, (unsigned char)(sequence >> 7 & 0x7F),
                                              (unsigned char)(sequence & 0x7F)};
            other.sent.emplace_back(keyOf(pressure, 3), Clock::now());
            BMIDI_AppWrite(keys, pressure, 3);
            std::this_thread::sleep_for(interval);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::map<std::uint32_t, Clock::time_point> arrived;
        {
            std::lock_guard<std::mutex> lock(other.arrivals.mutex);
            for (auto& [key, when] : other.arrivals.stamps)
                arrived.emplace(key, when);
        }
        Distribution d;
        int lost = 0;
        for (auto& [key, when] : other.sent)
        {
            auto found = arrived.find(key);
            if (found == arrived.end())
                ++lost;
            else
                d.micros.push_back(std::chrono::duration<double, std::micro>(found->second - when).count());
        }
        std::printf("  %-28s %s  lost %d\n", scenario.name, d.describe().c_str(), lost);
        BMIDI_AppClose(other.reader);
    }
    BMIDI_AppClose(keys);
    return 0;
}

// ---- A flood of system exclusive ----------------------------------------------------------

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Notes played every few milliseconds on two inputs at once: a port of another owner and, from a
// writer of its own, the loopback the flood comes through. Channel 1 and channel 2 tell them apart.
struct NotePaths
{
    Path other{"other input", nullptr, {}, nullptr, {}};
    Path same{"loopback", nullptr, {}, nullptr, {}};
    void* keys = nullptr;

    void play(int index)
    {
        const auto note = (unsigned char)(48 + index % 24);
        const auto velocity = (unsigned char)(1 + (index / 24) % 127);
        for (const unsigned char status : {0x90, 0x91})
        {
            const unsigned char on[] = {status, note, velocity};
            const unsigned char off[] = {(unsigned char)(status - 0x10), note, 0};
            auto& path = status == 0x90 ? other : same;
            path.sent.emplace_back(keyOf(on, 3), Clock::now());
            if (status == 0x90)
            {
                BMIDI_Send(keys, on, 3);
                BMIDI_Send(keys, off, 3);
            }
            else
            {
                BMIDI_AppWrite(same.writer, on, 3);
                BMIDI_AppWrite(same.writer, off, 3);
            }
        }
    }
};

// Latencies of path's note-ons among those one reader saw (both paths share it).
std::pair<Distribution, int> latenciesFrom(Path& path, Arrivals& arrivals, size_t firstSent)
{
    std::map<std::uint32_t, Clock::time_point> arrived;
    {
        std::lock_guard<std::mutex> lock(arrivals.mutex);
        for (auto& [key, when] : arrivals.stamps)
            if ((key >> 16 & 0xf0) == 0x90 && !arrived.count(key))
                arrived[key] = when;
    }
    Distribution d;
    int lost = 0;
    for (size_t i = firstSent; i < path.sent.size(); ++i)
    {
        auto found = arrived.find(path.sent[i].first);
        if (found == arrived.end())
            ++lost;
        else
            d.micros.push_back(
                std::chrono::duration<double, std::micro>(found->second - path.sent[i].second).count());
    }
    return {d, lost};
}

int sysexFlood(int seconds, int size, bool load)
{
    useOwnBus();
    constexpr const char* keysOwner = "Measure";
    constexpr const char* keysPort = "Measure Keys";
    NotePaths notes;
    int keysIndex = -1;
    if (BMIDI_AddPort(keysOwner, keysPort, "", &keysIndex) != BMIDI_OK ||
        BMIDI_Connect(keysOwner, keysIndex, BMIDI_MODE_SEND, nullptr, nullptr, &notes.keys) != BMIDI_OK)
        return 1;
    Child host({hostProgram(), "--bypass", "--input", keysPort});
    if (!host.ready)
        return 1;
    CpuLoad cpu(load);

    int error = 0;
    auto* flood = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    notes.same.writer = BMIDI_AppOpenWriter("Marvolanto Loopback", &error);
    Arrivals arrivals;
    // The flood is counted and passed over at once, so that the reader keeps up with it.
    static std::atomic<long> floodReceived{0};
    auto* reader = BMIDI_AppOpenReader(
        "Marvolanto Port 01",
        [](const unsigned char* bytes, int32_t count, void* user)
        {
            if (count > 0 && bytes[0] == 0xf0)
                floodReceived.fetch_add(1, std::memory_order_relaxed);
            else
                Arrivals::receive(bytes, count, user);
        },
        &arrivals, &error);
    if (flood == nullptr || notes.same.writer == nullptr || reader == nullptr)
        return 1;

    constexpr auto noteInterval = std::chrono::milliseconds(5);
    const int notesPerPhase = seconds * 1000 / (int)noteInterval.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long rest = residentKiB(host.pid);

    for (int i = 0; i < notesPerPhase; ++i)
    {
        notes.play(i);
        std::this_thread::sleep_for(noteInterval);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto quietOther = latenciesFrom(notes.other, arrivals, 0);
    const auto quietSame = latenciesFrom(notes.same, arrivals, 0);
    const size_t floodStart = notes.other.sent.size();

    std::atomic<bool> flooding{true};
    std::atomic<long> floodSent{0};
    std::thread floodThread(
        [&]
        {
            std::vector<unsigned char> message((size_t)size, 0x11);
            message.front() = 0xf0;
            message.back() = 0xf7;
            while (flooding.load())
                if (BMIDI_AppWrite(flood, message.data(), size) == BMIDI_OK)
                    floodSent.fetch_add(1);
        });
    long peak = rest;
    const auto floodBegan = Clock::now();
    for (int i = 0; i < notesPerPhase; ++i)
    {
        notes.play(notesPerPhase + i);
        std::this_thread::sleep_for(noteInterval);
        if (i % 20 == 0)
            peak = std::max(peak, residentKiB(host.pid));
    }
    flooding.store(false);
    floodThread.join();
    const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodBegan).count();
    peak = std::max(peak, residentKiB(host.pid));
    // What the engine still had to read is read by now, and its memory has settled.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long after = residentKiB(host.pid);
    const auto floodOther = latenciesFrom(notes.other, arrivals, floodStart);
    const auto floodSame = latenciesFrom(notes.same, arrivals, floodStart);

    std::printf("system exclusive flood into the loopback, bypass, %d-byte messages for %.1f s, %s:\n", size,
                floodSeconds, cpu.describe().c_str());
    std::printf("  written %ld messages (%.0f MB/s into the engine, %.0f MB/s out of its 32 ports)\n",
                floodSent.load(), (double)floodSent.load() * size / floodSeconds / 1e6,
                32.0 * (double)floodSent.load() * size / floodSeconds / 1e6);
    std::printf("  port 01's reader received %ld of them, lost %lld\n", floodReceived.load(),
                (long long)BMIDI_AppGetLostCount(reader));
    std::printf("  resident memory: at rest %.1f MB, peak during %.1f MB, 1 s after %.1f MB\n", rest / 1024.0,
                peak / 1024.0, after / 1024.0);
    std::printf("  note-on latency to port 01, a note every %lld ms:\n", (long long)noteInterval.count());
    for (const auto& [name, result] :
         {std::pair{"other input, no flood", quietOther}, std::pair{"other input, flood   ", floodOther},
          std::pair{"loopback, no flood   ", quietSame}, std::pair{"loopback, flood      ", floodSame}})
        std::printf("    %s  %s  lost %d\n", name, result.first.describe().c_str(), result.second);

    BMIDI_AppClose(reader);
    BMIDI_AppClose(notes.same.writer);
    BMIDI_AppClose(flood);
    BMIDI_Disconnect(notes.keys, BMIDI_MODE_SEND);
    return 0;
}

// ---- Tick gaps ---------------------------------------------------------------------------

int ticks(int seconds, bool load)
{
    CpuLoad cpu(load);
    auto& queue = DelayedMidiMessageTimer::getInstance();
    const auto reserved = (size_t)seconds * 1200 + 1000;
    std::vector<Clock::time_point> times;
    times.reserve(reserved);
    std::atomic<bool> stop{false};
    juce::int64 owner = 1;
    // Re-queued from its own tick: delay 2 there means the next tick.
    queue.registerCallback(owner,
                           [&](const juce::MidiMessage& m, int& target)
                           {
                               if (times.size() < reserved)
                                   times.push_back(Clock::now());
                               if (!stop.load())
                                   queue.addMessage(m, target, 2, owner);
                           });
    queue.addMessage(juce::MidiMessage::controllerEvent(1, 1, 0), 0, 1, owner);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.removeCallback(owner);

    Distribution gaps;
    int over2 = 0, over5 = 0;
    size_t worst = 1;
    for (size_t i = 1; i < times.size(); ++i)
    {
        const double gap = std::chrono::duration<double, std::micro>(times[i] - times[i - 1]).count();
        if (i > 1 && gap > gaps.micros[worst - 1])
            worst = i;
        gaps.micros.push_back(gap);
        over2 += gap > 2000.0 ? 1 : 0;
        over5 += gap > 5000.0 ? 1 : 0;
    }
    const double elapsed = std::chrono::duration<double>(times.back() - times.front()).count();
    std::printf("delay queue tick over %.1f s, %s: %.1f ticks/s\n", elapsed, cpu.describe().c_str(),
                (double)(times.size() - 1) / elapsed);
    std::printf(
        "  gap p50 %.0f us  p99 %.0f us  p99.9 %.0f us  max %.0f us (%.1f s in);  gaps > 2 ms: %d, > 5 ms: "
        "%d\n",
        gaps.at(0.5), gaps.at(0.99), gaps.at(0.999), gaps.micros[worst - 1],
        std::chrono::duration<double>(times[worst] - times.front()).count(), over2, over5);
    return 0;
}

// ---- Idle --------------------------------------------------------------------------------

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
    Child host({hostProgram(), "--voices", "3", "--route", "0:0,1:1,2:2"});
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

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool load = std::find(args.begin(), args.end(), "--load") != args.end();
    std::erase(args, "--load");
    auto number = [&](size_t at, int fallback)
    { return args.size() > at ? std::atoi(args[at].c_str()) : fallback; };
    const std::string what = args.empty() ? "" : args[0];

    if (what == "relay")
        return relay();
    if (what == "slowreader" && args.size() == 3)
        return slowReader(args[1], number(2, 5000));
    if (what == "latency" && args.size() > 1)
        return latency(args[1], number(2, 1000), load);
    if (what == "otherports")
        return otherPorts(number(1, 1500), load);
    if (what == "idle")
        return idle(number(1, 10));
    if (what == "sysex")
        return sysexFlood(number(1, 2), number(2, 65536), load);
    if (what == "ticks")
    {
        juce::ScopedJuceInitialiser_GUI framework;
        return ticks(number(1, 10), load);
    }
    std::fprintf(stderr, "usage: engine_measure latency bypass|mono|poly [notes] [--load]\n"
                         "       engine_measure otherports [messages per case] [--load]\n"
                         "       engine_measure sysex [seconds] [bytes] [--load]\n"
                         "       engine_measure ticks [seconds] [--load]\n"
                         "       engine_measure idle [seconds]\n");
    return 2;
}
