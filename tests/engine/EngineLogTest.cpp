/*
 * Tests the log with pipes as its output. The first test writes far more than an unread pipe takes
 * and checks that kept and dropped lines add up. The second sends standard output into a pipe,
 * starts a ticker twice and compares the logged scheduling with the policy its thread reads for
 * itself.
 */
#include "engine/EngineLog.h"
#include "engine/MillisecondTicker.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace
{
// Reads until end of file or an error. An empty non-blocking pipe ends the loop, but a blocking
// one ends it only once its write ends are closed.
std::string readAvailable(int fd)
{
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, (size_t)got);
    return text;
}
} // namespace

TEST(EngineLogTest, AnOutputNobodyReadsCostsLinesNeverTheWriter)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_NONBLOCK), 0);
    constexpr int lines = 5000;
    {
        EngineLog log(pipeEnds[1]);
        // Far more than the pipe and the ring hold together, written while nobody reads.
        for (int i = 0; i < lines; ++i)
            log.writef("line %05d of a diagnostic that nobody is reading yet", i);
        EXPECT_GT(log.getDroppedCount(), 0u) << "returned although the output was full";

        // The output moves again: what was kept follows in order, then how much was dropped.
        std::string text;
        // Each round reads the pipe empty, which makes room for the next flush. The limit of 50
        // keeps a missing report from looping forever.
        for (int attempt = 0; attempt < 50 && text.find("lines dropped") == std::string::npos; ++attempt)
        {
            log.flush(std::chrono::milliseconds(100));
            text += readAvailable(pipeEnds[0]);
        }
        int previous = -1, kept = 0;
        for (size_t at = text.find("line "); at != std::string::npos; at = text.find("line ", at + 1))
        {
            // Skips the five characters of the match and reads the five digits of %05d, so 00042
            // gives 42. The loss report says "lines", which the search with its trailing space
            // passes over.
            const int number = std::stoi(text.substr(at + 5, 5));
            ASSERT_GT(number, previous);
            previous = number;
            ++kept;
        }
        EXPECT_NE(text.find("engine log: "), std::string::npos) << "the loss is reported";
        EXPECT_EQ(kept + (int)log.getDroppedCount(), lines);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(EngineLogTest, ATickerSaysOnceWhichSchedulingItGot)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int savedOutput = ::dup(STDOUT_FILENO);
    ::dup2(pipeEnds[1], STDOUT_FILENO);

    std::atomic<int> policy{-1};
    std::atomic<int> ticks{0};
    MillisecondTicker ticker("SchedulingProbe",
                             [&]
                             {
                                 sched_param parameters{};
                                 int current = 0;
                                 pthread_getschedparam(pthread_self(), &current, &parameters);
                                 policy.store(current);
                                 ++ticks;
                                 return false;
                             });
    for (int start = 1; start <= 2; ++start)
    {
        ticker.start();
        // The callback stores policy before it raises ticks, so policy is set once this loop ends.
        while (ticks.load() < start)
            std::this_thread::yield();
        ticker.stop();
    }
    // Must come before standard output is restored, or the line would miss the pipe.
    EngineLog::get().flush();
    ::dup2(savedOutput, STDOUT_FILENO);
    ::close(savedOutput);
    ::close(pipeEnds[1]);
    const std::string text = readAvailable(pipeEnds[0]);
    ::close(pipeEnds[0]);

    const bool realTime = ticker.isRealTime();
    EXPECT_EQ(policy.load() == SCHED_FIFO, realTime) << "what it says is what it got";
    const std::string expected = realTime
                                     ? "SchedulingProbe thread: real-time scheduling (SCHED_FIFO, priority "
                                     : "SchedulingProbe thread: normal scheduling";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // Equal first and last positions mean a single occurrence; the check above rules out none.
    EXPECT_EQ(text.find("SchedulingProbe"), text.rfind("SchedulingProbe")) << "once, however often it starts";
}
