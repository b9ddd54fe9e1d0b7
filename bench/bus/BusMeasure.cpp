// Measures the bus between two processes on a bus of its own: the one-way latency from an
// owner's BMIDI_Send to a reader's callback at a realistic pace, and the rate of 3-byte messages
// a reader takes when the owner sends as fast as it can.
//
//   bus_measure [latency [COUNT [PERIOD_US]] | throughput [COUNT] | all]
//
// Both processes stamp with CLOCK_MONOTONIC into shared memory; the parent reads the stamps once
// the reader process is done. On a virtual machine the wake-up of an idle virtual CPU can dominate
// the latency tail; `taskset -c 0 bus_measure latency` shows the bus's own cost.

#include "bmidilib2.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr const char* portOwner = "Measure";
constexpr const char* portName = "Measure Port";
// A reader that has not received everything by then has lost messages.
constexpr int settleMilliseconds = 5000;

long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// 18 bits of sequence number in a note-on: the channel nibble and both data bytes.
void encode(int sequence, unsigned char* message)
{
    message[0] = static_cast<unsigned char>(0x90 | (sequence >> 14 & 0x0F));
    message[1] = static_cast<unsigned char>(sequence >> 7 & 0x7F);
    message[2] = static_cast<unsigned char>(sequence & 0x7F);
}

int decode(const unsigned char* message)
{
    return (message[0] & 0x0F) << 14 | message[1] << 7 | message[2];
}

constexpr int sequenceRange = 1 << 18;

// Lives in memory shared by both processes.
struct Shared
{
    std::atomic<long long> received{0};
    std::atomic<long long> outOfOrder{0};
    std::atomic<long long> lastReceiveNs{0};
    int expected = 0;
    int previous = -1;
    bool recordEach = false;
    long long* receiveNs = nullptr; // per message, for the latency run
};

template<typename T>
T* sharedArray(std::size_t count)
{
    void* memory =
        mmap(nullptr, sizeof(T) * count, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
    {
        std::perror("mmap");
        std::exit(1);
    }
    return static_cast<T*>(memory);
}

void onMessage(const unsigned char* bytes, int32_t count, void* user)
{
    const long long at = nowNs();
    auto* shared = static_cast<Shared*>(user);
    if (count != 3)
        return;
    const int sequence = decode(bytes);
    if (shared->previous >= 0 && sequence != (shared->previous + 1) % sequenceRange)
        shared->outOfOrder.fetch_add(1);
    shared->previous = sequence;
    const long long index = shared->received.load();
    if (shared->recordEach && index < shared->expected)
        shared->receiveNs[index] = at;
    shared->lastReceiveNs.store(at);
    shared->received.store(index + 1);
}

// Forks the reading process: it opens a reader, says 'R' on the pipe, and exits once it has
// everything or the parent closes the pipe.
pid_t startReader(Shared* shared, int& readyFd, int& stopFd)
{
    int ready[2], stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        close(ready[0]);
        close(stop[1]);
        BMIDI_AppConnection* reader = BMIDI_AppOpenReader(portName, onMessage, shared, nullptr);
        if (reader == nullptr)
            _exit(2);
        (void)!write(ready[1], "R", 1);
        pollfd stopSignal{stop[0], POLLIN, 0};
        while (shared->received.load() < shared->expected && poll(&stopSignal, 1, 1) == 0)
        {
        }
        BMIDI_AppClose(reader);
        _exit(0);
    }
    close(ready[1]);
    close(stop[0]);
    readyFd = ready[0];
    stopFd = stop[1];
    return child;
}

void* connectSender()
{
    void* handle = nullptr;
    if (BMIDI_Connect(portOwner, 0, BMIDI_MODE_SEND, nullptr, nullptr, &handle) != BMIDI_OK)
    {
        std::fprintf(stderr, "cannot connect the sender\n");
        std::exit(1);
    }
    return handle;
}

void waitForReader(Shared* shared, pid_t child, int readyFd, int stopFd)
{
    const long long deadline = nowNs() + settleMilliseconds * 1000000LL;
    while (shared->received.load() < shared->expected && nowNs() < deadline)
        usleep(1000);
    close(stopFd);
    close(readyFd);
    waitpid(child, nullptr, 0);
}

bool readerReady(int readyFd)
{
    char ready = 0;
    return read(readyFd, &ready, 1) == 1 && ready == 'R';
}

double percentile(std::vector<long long>& sorted, double fraction)
{
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return static_cast<double>(sorted[index]) / 1000.0;
}

void measureLatency(int count, int periodMicroseconds)
{
    auto* shared = new (sharedArray<Shared>(1)) Shared;
    shared->expected = count;
    shared->recordEach = true;
    shared->receiveNs = sharedArray<long long>(static_cast<std::size_t>(count));
    std::vector<long long> sendNs(static_cast<std::size_t>(count));
    void* sender = connectSender();
    int readyFd = -1, stopFd = -1;
    const pid_t child = startReader(shared, readyFd, stopFd);
    if (child < 0 || !readerReady(readyFd))
    {
        std::fprintf(stderr, "the reader process did not start\n");
        std::exit(1);
    }

    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    unsigned char message[3];
    for (int i = 0; i < count; ++i)
    {
        next.tv_nsec += periodMicroseconds * 1000L;
        while (next.tv_nsec >= 1000000000L)
        {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        encode(i % sequenceRange, message);
        sendNs[static_cast<std::size_t>(i)] = nowNs();
        BMIDI_Send(sender, message, 3);
    }
    waitForReader(shared, child, readyFd, stopFd);
    BMIDI_Disconnect(sender, BMIDI_MODE_SEND);

    const long long received = std::min<long long>(shared->received.load(), count);
    std::vector<long long> latencies;
    for (long long i = 0; i < received; ++i)
        latencies.push_back(shared->receiveNs[i] - sendNs[static_cast<std::size_t>(i)]);
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty())
    {
        std::printf("latency: nothing received\n");
        return;
    }
    std::printf(
        "latency owner->reader (2 processes), %d messages, one every %d us: p50 %.1f us, p99 %.1f us, "
        "max %.1f us; received %lld of %d, %lld out of order\n",
        count, periodMicroseconds, percentile(latencies, 0.50), percentile(latencies, 0.99),
        static_cast<double>(latencies.back()) / 1000.0, received, count, shared->outOfOrder.load());
}

void measureThroughput(int count)
{
    auto* shared = new (sharedArray<Shared>(1)) Shared;
    shared->expected = count;
    void* sender = connectSender();
    int readyFd = -1, stopFd = -1;
    const pid_t child = startReader(shared, readyFd, stopFd);
    if (child < 0 || !readerReady(readyFd))
    {
        std::fprintf(stderr, "the reader process did not start\n");
        std::exit(1);
    }

    unsigned char message[3];
    const long long start = nowNs();
    for (int i = 0; i < count; ++i)
    {
        encode(i % sequenceRange, message);
        BMIDI_Send(sender, message, 3);
    }
    const long long sendEnd = nowNs();
    waitForReader(shared, child, readyFd, stopFd);
    BMIDI_Disconnect(sender, BMIDI_MODE_SEND);

    const long long received = shared->received.load();
    const double seconds = static_cast<double>(shared->lastReceiveNs.load() - start) / 1e9;
    std::printf("throughput owner->reader (2 processes), 3-byte messages: sent %d, received %lld (%lld lost, "
                "%lld out of order) in %.3f s = %.0f messages/s (sending took %.3f s)\n",
                count, received, count - received, shared->outOfOrder.load(), seconds,
                static_cast<double>(received) / seconds, static_cast<double>(sendEnd - start) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "all";
    char pattern[] = "/tmp/bmidi-measure-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    setenv("BMIDI_BUS_DIR", pattern, 1);
    if (BMIDI_AddPort(portOwner, portName, "", nullptr) != BMIDI_OK)
    {
        std::fprintf(stderr, "cannot add the port\n");
        return 1;
    }
    if (what == "latency" || what == "all")
        measureLatency(argc > 2 && what == "latency" ? std::atoi(argv[2]) : 20000,
                       argc > 3 && what == "latency" ? std::atoi(argv[3]) : 200);
    if (what == "throughput" || what == "all")
        measureThroughput(argc > 2 && what == "throughput" ? std::atoi(argv[2]) : 1000000);
    std::filesystem::remove_all(pattern);
    return 0;
}
