/*
 * Checks that playing through a row's plug-in chain allocates no memory once warmed up, and that
 * the Repeater's step count does not change its cost. PlayingRow joins a Transposer, a Repeater
 * and a hand-stepped queue, and counts what is sent. Each test plays one phrase before counting
 * starts, so that storage made on first use is left out.
 */
#include "CountingAllocator.h"
#include "engine/PluginChains.h"
#include "engine/RepeaterProcessor.h"
#include "engine/TransposerProcessor.h"

#include <gtest/gtest.h>

namespace
{
/** A row with a Transposer (+12) in slot 0 and a Repeater in slot 1, run as the engine runs it. */
struct PlayingRow
{
    long sends = 0;
    int maxWaiting = 0;
    // Sized for all 128 notes beforehand, so the sink itself allocates nothing while counting.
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

    // The plug-ins are declared after chains and so destroyed before it; emptying the slots first
    // keeps chains from pointing at dead plug-ins.
    ~PlayingRow()
    {
        chains.replace(0, 0, nullptr);
        chains.replace(0, 1, nullptr);
    }

    bool route(juce::MidiMessage m)
    {
        // Holds the queue's lock while the chain runs, since the Repeater in it works with that
        // queue.
        const juce::ScopedLock sl(queue.getLock());
        return chains.process(0, m);
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            queue.hiResTimerCallback();
            // Sampled after each tick, so this is the highest count left waiting between ticks.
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

    CountingAllocator::start();
    for (int i = 0; i < 20; ++i)
        row.playPhrase();
    EXPECT_EQ(CountingAllocator::stop(), 0);
    EXPECT_GT(row.sends, 100);
    // Key 60 raised by 12 is 72. A count at 60 would mean that the Repeater saw the key before the
    // Transposer did.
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
        CountingAllocator::start();
        // Taken after the warm-up, so sends covers the second phrase only, whereas maxWaiting
        // spans both phrases.
        const long sendsBefore = row.sends;
        row.playPhrase();
        const long allocations = CountingAllocator::stop();
        return Cost{allocations, row.sends - sendsBefore, row.maxWaiting};
    };

    const auto one = costWith(1);
    const auto all = costWith(32);
    EXPECT_EQ(one.allocations, 0);
    EXPECT_EQ(all.allocations, 0);
    EXPECT_EQ(one.sends, all.sends) << "every step is on in both";
    EXPECT_EQ(one.maxWaiting, all.maxWaiting) << "the same schedule, whatever the step count";
}
