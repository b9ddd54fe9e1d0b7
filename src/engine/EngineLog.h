#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

/** The engine's diagnostic lines. Writing one never waits and never allocates: the line is
    copied into a fixed ring that a low-priority thread writes to standard output. When the ring
    is full (standard output is a pipe nobody reads, a terminal paused with Ctrl-S) the line is
    dropped and counted, and the count is written once the output moves again. So the engine's
    threads never block on an output stream, whatever happens to it. */
class EngineLog
{
public:
    static constexpr int capacity = 256;
    static constexpr int lineLength = 240;

    /** The process-wide log on standard output, started on first use. */
    static EngineLog& get();

    /** A log writing to outputFd (the process-wide one writes to 1). */
    explicit EngineLog(int outputFd);
    /** Writes what it can of what is waiting (a bounded time), then stops its thread. */
    ~EngineLog();

    /** Any thread. A line break is added; longer lines are cut. */
    void write(const char* line);
    /** Any thread; printf-style, for integers and texts. */
    void writef(const char* format, ...) __attribute__((format(printf, 2, 3)));

    /** Waits until every line written before the call has been written out, or the time is up;
        true when it was. For tests, and for the shutdown lines of a program. */
    bool flush(std::chrono::milliseconds limit = std::chrono::seconds(2));

    std::uint64_t getDroppedCount() const;

    EngineLog(const EngineLog&) = delete;
    EngineLog& operator=(const EngineLog&) = delete;

private:
    struct Ring;
    std::shared_ptr<Ring> ring;
};
