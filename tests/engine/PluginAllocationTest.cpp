#include "engine/PluginChains.h"
#include "engine/RepeaterProcessor.h"
#include "engine/TransposerProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Counts the allocations of the thread that asks for it; every other allocation of this test
// program passes through untouched.
namespace
{
thread_local bool countAllocations = false;
thread_local long allocations = 0;

struct AllocationCounter
{
    AllocationCounter()
    {
        allocations = 0;
        countAllocations = true;
    }
    ~AllocationCounter() { countAllocations = false; }
    long count() const { return allocations; }
};
} // namespace

void* operator new(std::size_t size)
{
    if (countAllocations)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The replaced new above takes its memory from malloc, so free is the matching release; where
// these are inlined the compiler sees only "new" paired with "free" and would warn.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace
{
/** A row with a Transposer (+12) in slot 0 and a Repeater in slot 1, run as the engine runs it. */
struct PlayingRow
{
    long sends = 0;
    int maxWaiting = 0;
    std::vector<int> notesSent = std::vector<int>(128);
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    PluginChains chains;
    TransposerProcessor transposer{0};
    RepeaterProcessor repeater{0, 120, queue};

    PlayingRow()
    {
        transposer.setTranspositionText("12");
        repeater.onSend = [this](juce::MidiMessage& m, int)
        {
            ++sends;
            if (m.isNoteOn())
                ++notesSent[(size_t)m.getNoteNumber()];
        };
        chains.replace(0, 0, &transposer);
        chains.replace(0, 1, &repeater);
    }

    ~PlayingRow()
    {
        chains.replace(0, 0, nullptr);
        chains.replace(0, 1, nullptr);
    }

    bool route(juce::MidiMessage m)
    {
        const juce::ScopedLock sl(queue.getLock());
        return chains.process(0, m);
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            queue.hiResTimerCallback();
            maxWaiting = juce::jmax(maxWaiting, queue.getNumWaiting());
        }
    }

    /** Two keys held over a few repetitions, a controller, and both released. */
    void playPhrase()
    {
        route(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100));
        ticks(120);
        route(juce::MidiMessage::noteOn(1, 64, (juce::uint8)90));
        route(juce::MidiMessage::controllerEvent(1, 1, 64));
        ticks(1500);
        route(juce::MidiMessage::noteOff(1, 60));
        route(juce::MidiMessage::noteOff(1, 64));
        ticks(1000);
    }
};
} // namespace

TEST(PluginAllocation, ARowsChainAndItsRepetitionsAllocateNothing)
{
    PlayingRow row;
    row.playPhrase(); // warm-up: first use of the queue's and the sinks' storage

    long counted = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 20; ++i)
            row.playPhrase();
        counted = counter.count();
    }
    EXPECT_EQ(counted, 0);
    EXPECT_GT(row.sends, 100);
    EXPECT_GT(row.notesSent[72], 0) << "the Repeater repeats what the Transposer made of the key";
    EXPECT_EQ(row.notesSent[60], 0);
}

TEST(PluginAllocation, ARepetitionCostsTheSameWithOneStepAndWithThirtyTwo)
{
    struct Cost
    {
        long allocations = 0;
        long sends = 0;
        int maxWaiting = 0;
    };
    auto costWith = [](int steps)
    {
        PlayingRow row;
        row.repeater.setNumSteps(steps);
        row.playPhrase();
        AllocationCounter counter;
        const long sendsBefore = row.sends;
        row.playPhrase();
        return Cost{counter.count(), row.sends - sendsBefore, row.maxWaiting};
    };

    const auto one = costWith(1);
    const auto all = costWith(32);
    EXPECT_EQ(one.allocations, 0);
    EXPECT_EQ(all.allocations, 0);
    EXPECT_EQ(one.sends, all.sends) << "every step is on in both";
    EXPECT_EQ(one.maxWaiting, all.maxWaiting) << "the same schedule, whatever the step count";
}
