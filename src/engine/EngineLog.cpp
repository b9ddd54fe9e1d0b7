/*
 * Takes log lines from several threads into a fixed ring of cells and lets one background thread
 * write them to a file descriptor. write and writef copy a line into the ring and return without
 * waiting for the output; a full ring loses the line and counts it. The writer empties the ring,
 * reports losses in a line of its own, then sleeps until the interval passes or a flush or stop is
 * asked for. Log and writer share the ring through a shared_ptr, because the thread is detached.
 */
#include "engine/EngineLog.h"

#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
// How often the writer looks for lines: the engine's threads never wake it (that would be a
// system call on their side).
constexpr auto drainInterval = std::chrono::milliseconds(20);
// How long one write may wait for the output to take it before the writer looks at its stop
// request again.
constexpr int outputWaitMs = 50;
// How long the destructor lets the writer finish before leaving it behind.
constexpr auto shutdownLimit = std::chrono::seconds(2);
constexpr int writerNiceness = 10;
} // namespace

/** Shared with the writer thread, which may outlive the log when the output hangs for good. */
struct EngineLog::Ring
{
    struct Cell
    {
        std::atomic<std::uint64_t> sequence{0};
        std::array<char, lineLength + 1> text{};
    };

    explicit Ring(int fd)
        : outputFd(fd)
    {
        // A cell whose sequence equals a position is free for that position; one more means it is
        // filled. If capacity were 8, cell 3 would go from 3 to 4 when filled and to 11 when
        // emptied, ready for the next lap.
        for (std::uint64_t i = 0; i < (std::uint64_t)capacity; ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // A bounded multi-producer queue (sequence numbers per cell): producers never wait.
    bool push(const char* line)
    {
        std::uint64_t position = enqueuePosition.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position % capacity];
            const std::uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference = (std::int64_t)sequence - (std::int64_t)position;
            if (difference == 0)
            {
                if (enqueuePosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    std::snprintf(cell.text.data(), cell.text.size(), "%s", line);
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                // The cell still holds a line from one lap ago, so the ring is full and the new
                // line is given up.
                dropped.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
            else
            {
                position = enqueuePosition.load(std::memory_order_relaxed);
            }
        }
    }

    // The writer thread only.
    bool pop(std::array<char, lineLength + 1>& out)
    {
        Cell& cell = cells[dequeuePosition % capacity];
        if (cell.sequence.load(std::memory_order_acquire) != dequeuePosition + 1)
            return false;
        out = cell.text;
        cell.sequence.store(dequeuePosition + capacity, std::memory_order_release);
        ++dequeuePosition;
        written.store(dequeuePosition, std::memory_order_release);
        return true;
    }

    // False when the output did not take the text before a stop was asked for.
    bool writeOut(const char* text, size_t length)
    {
        size_t done = 0;
        while (done < length)
        {
            pollfd ready{outputFd, POLLOUT, 0};
            const int polled = ::poll(&ready, 1, outputWaitMs);
            if (polled == 0 || (polled < 0 && errno == EINTR))
            {
                // The stop request is looked at only when the output stalls, so an output that
                // keeps taking text still gets the whole line.
                if (stopping.load())
                    return false;
                continue;
            }
            if (polled < 0 || (ready.revents & (POLLERR | POLLNVAL)) != 0)
                return false;
            const ssize_t wrote = ::write(outputFd, text + done, length - done);
            if (wrote < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (wrote <= 0)
                return false;
            done += (size_t)wrote;
        }
        return true;
    }

    void writeLine(const char* text)
    {
        // Room for a full line, the newline and the terminator, so snprintf cuts nothing and its
        // result is the true length.
        char line[lineLength + 2];
        const int length = std::snprintf(line, sizeof line, "%s\n", text);
        if (!writeOut(line, (size_t)length))
            lost.fetch_add(1);
    }

    void run()
    {
        ::setpriority(PRIO_PROCESS, (id_t)::syscall(SYS_gettid), writerNiceness);
        std::array<char, lineLength + 1> line{};
        std::uint64_t reportedDrops = 0;
        for (;;)
        {
            while (pop(line))
                writeLine(line.data());
            // Both counters only grow, so the difference is what is new: 7 in total with 4 already
            // reported gives 3.
            const auto drops = dropped.load() + lost.load();
            if (drops > reportedDrops)
            {
                char report[96];
                std::snprintf(report, sizeof report, "engine log: %llu lines dropped (output not read)",
                              (unsigned long long)(drops - reportedDrops));
                writeLine(report);
                reportedDrops = drops;
            }
            // The mutex is held from the stop check until the wait begins, so a stop or flush
            // asked for in between cannot go unnoticed until the interval ends.
            std::unique_lock<std::mutex> lock(mutex);
            drained.notify_all();
            if (stopping.load())
                break;
            wake.wait_for(lock, drainInterval, [this] { return stopping.load() || flushAsked; });
            flushAsked = false;
        }
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        drained.notify_all();
    }

    const int outputFd;
    std::array<Cell, capacity> cells;
    std::atomic<std::uint64_t> enqueuePosition{0};
    std::uint64_t dequeuePosition = 0;
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> dropped{0};
    std::atomic<std::uint64_t> lost{0};
    std::atomic<bool> stopping{false};

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    bool flushAsked = false;
    bool finished = false;
};

EngineLog& EngineLog::get()
{
    static EngineLog log(STDOUT_FILENO);
    return log;
}

EngineLog::EngineLog(int outputFd)
    : ring(std::make_shared<Ring>(outputFd))
{
    // The thread captures the shared pointer, not this, so the ring stays alive if the log is
    // destroyed first.
    std::thread([r = ring] { r->run(); }).detach();
}

EngineLog::~EngineLog()
{
    // Flushing and stopping each have their own limit, so a stuck output can hold this up for
    // about four seconds.
    flush(shutdownLimit);
    std::unique_lock<std::mutex> lock(ring->mutex);
    ring->stopping.store(true);
    ring->wake.notify_all();
    // A writer stuck on an output that never moves is left behind; it holds its own reference.
    ring->drained.wait_for(lock, shutdownLimit, [this] { return ring->finished; });
}

void EngineLog::write(const char* line)
{
    ring->push(line);
}

void EngineLog::writef(const char* format, ...)
{
    // Formatted on the caller's stack; text beyond lineLength characters is cut off.
    char line[lineLength + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    ring->push(line);
}

bool EngineLog::flush(std::chrono::milliseconds limit)
{
    // Lines pushed after this snapshot are not waited for. A target of 12 with written at 9 waits
    // until three more have left the ring; false means the limit ran out first.
    const std::uint64_t target = ring->enqueuePosition.load();
    std::unique_lock<std::mutex> lock(ring->mutex);
    ring->flushAsked = true;
    ring->wake.notify_all();
    return ring->drained.wait_for(lock, limit,
                                  [&] { return ring->finished || ring->written.load() >= target; });
}

std::uint64_t EngineLog::getDroppedCount() const
{
    // Covers lines refused by a full ring; those the output failed to take are counted in lost.
    return ring->dropped.load();
}
