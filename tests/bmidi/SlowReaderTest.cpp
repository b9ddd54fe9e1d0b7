// Readers in other processes that are slow or stopped (SIGSTOP): they cost only themselves.

#include "BusTestSupport.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace bustest;

namespace
{

Bytes numbered(int number)
{
    return {0x90, static_cast<unsigned char>(number >> 7 & 0x7F), static_cast<unsigned char>(number & 0x7F)};
}

int sequenceOf(const Bytes& message)
{
    return message[1] << 7 | message[2];
}

// What a reader in a child process tells its parent each time a marker reaches it.
struct ChildReport
{
    std::int32_t marker;
    std::int32_t received; // messages other than markers
    std::int32_t markersReceived;
    std::int32_t inOrder;
    std::int64_t lost;
};

struct ChildState
{
    int reportFd;
    std::chrono::microseconds perMessage;
    // Set once the reader is open; a message may arrive before that.
    std::atomic<BMIDI_AppConnection*> reader{nullptr};
    std::int32_t received = 0;
    std::int32_t markersReceived = 0;
    std::int32_t last = -1;
    bool inOrder = true;
};

void childCallback(const unsigned char* bytes, int32_t count, void* user)
{
    auto* state = static_cast<ChildState*>(user);
    std::this_thread::sleep_for(state->perMessage);
    const Bytes message(bytes, bytes + count);
    if (!isMarker(message))
    {
        ++state->received;
        state->inOrder = state->inOrder && sequenceOf(message) > state->last;
        state->last = sequenceOf(message);
        return;
    }
    ++state->markersReceived;
    const ChildReport report{sequenceOf(message), state->received, state->markersReceived,
                             state->inOrder ? 1 : 0, BMIDI_AppGetLostCount(state->reader.load())};
    (void)!::write(state->reportFd, &report, sizeof report);
}

// A reader of portName in a process of its own, taking perMessage over every message. It writes
// one byte once reading, then a ChildReport for every marker it gets.
class ChildReader
{
public:
    ChildReader(const char* portName, std::chrono::microseconds perMessage)
    {
        int reports[2];
        if (::pipe(reports) != 0)
            return;
        pid = ::fork();
        if (pid == 0)
        {
            ::close(reports[0]);
            auto* state = new ChildState{reports[1], perMessage};
            state->reader = BMIDI_AppOpenReader(portName, childCallback, state, nullptr);
            if (state->reader.load() == nullptr)
                ::_exit(2);
            (void)!::write(reports[1], "R", 1);
            for (;;)
                ::pause();
        }
        ::close(reports[1]);
        reportFd = reports[0];
        char ready = 0;
        opened = pid > 0 && ::read(reportFd, &ready, 1) == 1 && ready == 'R';
    }

    ~ChildReader()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (reportFd >= 0)
            ::close(reportFd);
    }

    // The child's report on a marker, if one comes within the time.
    std::optional<ChildReport> nextReport(std::chrono::milliseconds limit) const
    {
        pollfd ready{reportFd, POLLIN, 0};
        ChildReport report{};
        if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1 ||
            ::read(reportFd, &report, sizeof report) != sizeof report)
            return std::nullopt;
        return report;
    }

    pid_t pid = -1;
    int reportFd = -1;
    bool opened = false;
};

using SlowReaderTest = BusTest;

TEST_F(SlowReaderTest, ASlowOrPausedReaderCostsOnlyItselfAndLearnsWhatItLost)
{
    addPort("Marvolanto", "Marvolanto Port 01");
    addPort("Marvolanto", "Marvolanto Port 02");
    // Forked before this process starts any thread of its own.
    ChildReader paused("Marvolanto Port 01", std::chrono::microseconds(0));
    ChildReader slow("Marvolanto Port 01", std::chrono::milliseconds(1));
    ASSERT_TRUE(paused.opened && slow.opened);
    ASSERT_EQ(::kill(paused.pid, SIGSTOP), 0);

    MessageLog samePort, otherPort;
    const auto samePortReader = samePort.openReader("Marvolanto Port 01");
    const auto otherPortReader = otherPort.openReader("Marvolanto Port 02");
    OwnerLink first("Marvolanto", 0, BMIDI_MODE_SEND);
    OwnerLink second("Marvolanto", 1, BMIDI_MODE_SEND);

    // Several times what a reader's queue holds, at the pace of the readers in this process.
    constexpr int messages = 4000;
    for (int i = 0; i < messages; ++i)
    {
        ASSERT_EQ(first.send(numbered(i)), BMIDI_OK);
        ASSERT_EQ(second.send(numbered(i)), BMIDI_OK);
        if (i % 100 == 99)
        {
            ASSERT_TRUE(samePort.waitForCount(i + 1) && otherPort.waitForCount(i + 1));
        }
    }
    for (auto* log : {&samePort, &otherPort})
    {
        ASSERT_TRUE(log->waitForCount(messages));
        const auto got = log->messages();
        ASSERT_EQ(got.size(), static_cast<std::size_t>(messages));
        for (int i = 0; i < messages; ++i)
            ASSERT_EQ(got[static_cast<std::size_t>(i)], numbered(i)) << "in order, none missing";
    }
    EXPECT_EQ(BMIDI_AppGetLostCount(samePortReader.get()), 0);
    EXPECT_EQ(BMIDI_GetLostCount(second.cell), 0);
    EXPECT_GT(BMIDI_GetLostCount(first.cell), 0) << "the slow and the paused reader lost messages";

    // Woken again, the paused reader reads on in order and knows what it missed.
    ASSERT_EQ(::kill(paused.pid, SIGCONT), 0);
    std::optional<ChildReport> report;
    int markers = 0;
    while (markers < 2000)
    {
        ++markers;
        const Bytes marker{0xF2, static_cast<unsigned char>(markers >> 7 & 0x7F),
                           static_cast<unsigned char>(markers & 0x7F)};
        ASSERT_EQ(first.send(marker), BMIDI_OK);
        for (auto r = paused.nextReport(std::chrono::milliseconds(20)); r;
             r = paused.nextReport(std::chrono::milliseconds(20)))
            report = r;
        if (report && report->marker == markers)
            break;
    }
    ASSERT_TRUE(report && report->marker == markers);
    EXPECT_TRUE(report->inOrder);
    EXPECT_GT(report->lost, 0);
    EXPECT_EQ(report->received + report->markersReceived + report->lost, messages + markers)
        << "every message either reached the paused reader or was counted as lost";
}

} // namespace
