// System exclusive messages of any length reach the ports without the engine's threads
// allocating: in bypass every port gets each one, routed they go nowhere, and a flood costs a
// fixed amount of memory.

#include "BusFixture.h"
#include "CountingAllocator.h"
#include "engine/StandaloneModels.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
/** A system exclusive of size bytes whose body is told apart by its number. */
juce::MidiMessage sysex(int size, int number)
{
    std::vector<juce::uint8> bytes((size_t)size);
    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        bytes[i] = (juce::uint8)((i * 7 + (size_t)number) & 0x7f);
    bytes.front() = 0xf0;
    bytes.back() = 0xf7;
    return juce::MidiMessage(bytes.data(), size);
}

std::vector<unsigned char> bytesOf(const juce::MidiMessage& m)
{
    return {m.getRawData(), m.getRawData() + m.getRawDataSize()};
}

/** A system exclusive that says which input played it, and its number there. */
std::vector<unsigned char> tagged(int size, int input, int number)
{
    std::vector<unsigned char> bytes((size_t)size);
    for (size_t i = 4; i + 1 < bytes.size(); ++i)
        bytes[i] = (unsigned char)((i + (size_t)number) & 0x7f);
    bytes[0] = 0xf0;
    bytes[1] = (unsigned char)input;
    bytes[2] = (unsigned char)(number >> 7 & 0x7f);
    bytes[3] = (unsigned char)(number & 0x7f);
    bytes.back() = 0xf7;
    return bytes;
}

juce::MidiMessage message(const std::vector<unsigned char>& bytes)
{
    return juce::MidiMessage(bytes.data(), (int)bytes.size());
}

/** The engine writing to the 32 ports of a bus of its own, time stepped by the test. */
struct SysexOnTheBus : BusFixture, StandaloneModels
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    std::unique_ptr<MidiProcessor> processor;

    SysexOnTheBus()
    {
        MidiProcessor::Options options;
        options.queue = &queue;
        options.voiceClock = EngineClock::steppedByCaller;
        options.jackPorts = false;
        processor = std::make_unique<MidiProcessor>(models(), options);
        matrix.setRouted(0, 0, true);
    }

    /** Plays the message and steps a few ticks; returns what the thread allocated meanwhile. */
    long allocationsToPlay(const juce::MidiMessage& message)
    {
        CountingAllocator::start();
        processor->processInputMessage(message);
        for (int t = 0; t < 3; ++t)
            queue.hiResTimerCallback();
        return CountingAllocator::stop();
    }
};
} // namespace

TEST_F(SysexOnTheBus, ASystemExclusiveOfAnyLengthAllocatesNothingOnTheEnginesThread)
{
    CountingAllocator::start();
    auto counted = std::make_unique<juce::MidiMessage>();
    ASSERT_EQ(CountingAllocator::stop(), 1) << "the counter sees allocations";
    if (CountingAllocator::countsMalloc)
    {
        CountingAllocator::start();
        const auto copy = sysex(1024, 0);
        ASSERT_GE(CountingAllocator::stop(), 1) << "the counter sees the C allocator";
    }

    struct Case
    {
        const char* name;
        bool bypass;
        int size;
    };
    const Case cases[] = {
        {"bypass, the bus's largest message", true, 65536},
        {"bypass, 1 KiB", true, 1024},
        {"bypass, just too long to be kept inline", true, 9},
        {"routed, the bus's largest message", false, 65536},
    };
    constexpr int played = 20;
    // Every voice-wide message reaches row 0's port, after whatever went before it.
    const auto marker = juce::MidiMessage::controllerEvent(1, 7, 99);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        switches.setBypass(c.bypass);
        PortReader first(OutputPortBank::getPortName(0));
        PortReader last(OutputPortBank::getPortName(31));
        ASSERT_TRUE(first.isOpen() && last.isOpen());

        // The first message may set up what lives as long as the engine.
        std::vector<std::vector<unsigned char>> expected{bytesOf(sysex(c.size, 0))};
        processor->processInputMessage(sysex(c.size, 0));
        long allocations = 0;
        for (int i = 1; i <= played; ++i)
        {
            const auto message = sysex(c.size, i);
            allocations += allocationsToPlay(message);
            expected.push_back(bytesOf(message));
            // At the readers' pace: a reader that falls behind loses messages, which is not
            // what this measures.
            if (c.bypass)
                first.waitFor(expected.size());
        }
        EXPECT_EQ(allocations, 0) << "allocations while playing system exclusive";

        processor->processInputMessage(marker);
        if (c.bypass)
        {
            expected.push_back(bytesOf(marker));
            EXPECT_EQ(first.waitFor(expected.size()), expected);
            EXPECT_EQ(last.waitFor(expected.size()), expected);
        }
        else
        {
            EXPECT_EQ(first.waitFor(1), (std::vector<std::vector<unsigned char>>{bytesOf(marker)}))
                << "the allocators pass on notes and voice-wide messages only";
        }
    }
}

namespace
{
/** The engine in bypass with stepped time, its port writes recorded; the first write can be
    made to stall until the test lets it go, as a writer preempted for a long time would. */
struct RecordedPorts : testing::Test, StandaloneModels
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    std::mutex lock;
    std::condition_variable changed;
    bool stallFirstWrite = false;
    bool stalled = false;
    bool letGo = false;
    std::vector<std::vector<std::vector<unsigned char>>> written =
        std::vector<std::vector<std::vector<unsigned char>>>(MidiProcessor::numPorts);
    std::unique_ptr<MidiProcessor> processor;

    explicit RecordedPorts(int longMessageRoom = LargeMessagePool::defaultCapacity)
    {
        MidiProcessor::Options options;
        options.queue = &queue;
        options.voiceClock = EngineClock::steppedByCaller;
        options.libraryFileName = "libbmidilib2-absent.so";
        options.jackPorts = false;
        options.longMessageRoom = longMessageRoom;
        options.portOutput = [this](int port, const juce::MidiMessage& m)
        {
            std::unique_lock<std::mutex> l(lock);
            if (std::exchange(stallFirstWrite, false))
            {
                stalled = true;
                changed.notify_all();
                changed.wait(l, [this] { return letGo; });
            }
            written[(size_t)port].push_back(bytesOf(m));
        };
        processor = std::make_unique<MidiProcessor>(models(), options);
        switches.setBypass(true);
    }
};

struct StalledWriter : RecordedPorts
{
    // Sixteen copies of 1,008 bytes with their headers.
    StalledWriter()
        : RecordedPorts(16 * 1024)
    {
    }
};
} // namespace

TEST_F(StalledWriter, ALongMessageFindingThePoolFullIsDroppedAndTheOnesWithRoomArriveWholeAndInOrder)
{
    constexpr int size = 1008;
    constexpr int played = 100;
    stallFirstWrite = true;
    std::thread firstInput([this] { processor->processInputMessage(message(tagged(size, 0, 0))); });
    {
        std::unique_lock<std::mutex> l(lock);
        changed.wait(l, [this] { return stalled; });
    }

    // The ports are all the stalled writer's: what this input plays waits for it, and never holds
    // up this thread.
    for (int i = 1; i < played; ++i)
        processor->processInputMessage(message(tagged(size, 0, i)));
    processor->processInputMessage(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100));
    const auto& pool = processor->getLongMessages();
    const int kept = pool.getHeldCount();
    EXPECT_EQ(kept, 16) << "as many as fit, and no more";
    EXPECT_EQ(pool.getLostCount(), (std::int64_t)(played - kept) * MidiProcessor::numPorts)
        << "for each port";

    {
        const std::lock_guard<std::mutex> l(lock);
        letGo = true;
        changed.notify_all();
    }
    firstInput.join();
    // A writer held up that long writes what it owes and hands the rest to the next tick.
    queue.hiResTimerCallback();
    EXPECT_EQ(pool.getHeldCount(), 0) << "every copy let go of once written";

    std::vector<std::vector<unsigned char>> expected;
    for (int i = 0; i < kept; ++i)
        expected.push_back(tagged(size, 0, i));
    expected.push_back(bytesOf(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)));
    for (int port = 0; port < MidiProcessor::numPorts; ++port)
        ASSERT_EQ(written[(size_t)port], expected) << "port " << port;

    processor->processInputMessage(message(tagged(size, 0, played)));
    EXPECT_EQ(written[31].back(), tagged(size, 0, played)) << "room again once the writer moved on";
}

TEST_F(RecordedPorts, LongMessagesFromSeveralInputsAtOnceReachEveryPortWholeAndInEachInputsOrder)
{
    constexpr int numInputs = 3;
    constexpr int perInput = 300;
    std::vector<std::thread> players;
    for (int input = 0; input < numInputs; ++input)
        players.emplace_back(
            [this, input]
            {
                for (int i = 0; i < perInput; ++i)
                {
                    processor->processInputMessage(
                        message(tagged(9 + (i * 131 + input * 17) % 4000, input, i)));
                    // Notes between them, from the same input.
                    processor->processInputMessage(
                        juce::MidiMessage::noteOn(1 + input, 40 + i % 40, (juce::uint8)100),
                        (juce::uint64)input);
                }
            });
    // The queue's tick goes on meanwhile, as its own thread would: a writer hands what others keep
    // posting over to it.
    std::atomic<bool> playing{true};
    std::thread ticks(
        [&]
        {
            while (playing.load())
            {
                queue.hiResTimerCallback();
                std::this_thread::yield();
            }
        });
    for (auto& t : players)
        t.join();
    playing.store(false);
    ticks.join();
    queue.hiResTimerCallback();
    EXPECT_EQ(processor->getLongMessages().getHeldCount(), 0);
    ASSERT_EQ(processor->getLongMessages().getLostCount(), 0) << "no writer was held up for long";

    for (int port = 0; port < MidiProcessor::numPorts; ++port)
    {
        SCOPED_TRACE("port " + std::to_string(port));
        std::vector<int> next(numInputs, 0);
        std::vector<int> arrived(numInputs, 0);
        for (const auto& bytes : written[(size_t)port])
        {
            if (bytes[0] != 0xf0)
                continue;
            ASSERT_GE(bytes.size(), 9u);
            const int input = bytes[1];
            const int number = bytes[2] << 7 | bytes[3];
            ASSERT_LT(input, numInputs);
            ASSERT_GE(number, next[(size_t)input]) << "input " << input << " in its order";
            ASSERT_EQ(bytes, tagged(9 + (number * 131 + input * 17) % 4000, input, number)) << "intact";
            next[(size_t)input] = number + 1;
            ++arrived[(size_t)input];
        }
        // Writing slower than three inputs play (an instrumented build) costs messages that the
        // outbox could not hold, and nothing else.
        if (processor->getLostPortWrites() == 0)
        {
            EXPECT_EQ(arrived, std::vector<int>(numInputs, perInput));
        }
    }
}
