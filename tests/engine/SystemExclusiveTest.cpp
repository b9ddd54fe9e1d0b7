// System exclusive messages of any length reach the ports without the engine's threads
// allocating: in bypass every port gets each one, routed they go nowhere, and a flood costs a
// fixed amount of memory.

#include "BusFixture.h"
#include "CountingAllocator.h"
#include "engine/StandaloneModels.h"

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
