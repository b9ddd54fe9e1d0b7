/*
 * Sends messages through rows of plug-in slots and checks what comes out, what is swallowed and
 * who was asked. A row's slots run in ascending order on one message that they may change, and the
 * first to return false ends the run. For note-offs the chain goes by a record of how the note-on
 * passed, so edits made while a key is down don't change how it ends. The two tests with threads
 * cover the locking: a replacement waits for a plug-in that is still running, but an edit never
 * waits for the delay queue.
 */
#include "engine/PluginChains.h"
#include "engine/DelayedMidiMessageTimer.h"
#include "engine/PluginProcessor.h"
#include "engine/TransposerProcessor.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace
{
// Does what the test gives it and counts how often it was asked. With no behaviour set it passes
// messages on unchanged; returning false swallows them.
class TestPlugin final : public ChainPlugin
{
public:
    std::function<bool(juce::MidiMessage&)> behaviour;
    int calls = 0;

    bool processMessage(juce::MidiMessage& m) override
    {
        ++calls;
        return behaviour ? behaviour(m) : true;
    }
};

juce::MidiMessage note(int n)
{
    return juce::MidiMessage::noteOn(1, n, (juce::uint8)100);
}
} // namespace

TEST(PluginChains, SlotsRunInOrderAndMayChangeTheMessage)
{
    PluginChains chains;
    TestPlugin up, twice;
    up.behaviour = [](juce::MidiMessage& m)
    {
        m.setNoteNumber(m.getNoteNumber() + 12);
        return true;
    };
    twice.behaviour = [](juce::MidiMessage& m)
    {
        m.setNoteNumber(m.getNoteNumber() * 2 - 100);
        return true;
    };
    // Slot 1 stays empty, and the message goes on past it.
    chains.replace(3, 0, &up);
    chains.replace(3, 2, &twice);

    auto m = note(60);
    EXPECT_TRUE(chains.process(3, m));
    EXPECT_EQ(m.getNoteNumber(), 44); // (60 + 12) * 2 - 100: slot 0 before slot 2

    auto other = note(60);
    EXPECT_TRUE(chains.process(4, other));
    EXPECT_EQ(other.getNoteNumber(), 60) << "another row's chain is its own";
}

TEST(PluginChains, ASwallowingSlotKeepsTheMessageFromTheSlotsAfterIt)
{
    PluginChains chains;
    TestPlugin swallow, later;
    swallow.behaviour = [](juce::MidiMessage&) { return false; };
    chains.replace(0, 0, &swallow);
    chains.replace(0, 1, &later);

    auto m = note(60);
    EXPECT_FALSE(chains.process(0, m));
    EXPECT_EQ(later.calls, 0);
}

// A plug-in that swallowed controller 123 would leave notes sounding on the port, so the chain
// must not even ask it.
TEST(PluginChains, AllNotesOffPassesEveryPluginUntouched)
{
    PluginChains chains;
    TestPlugin swallow;
    swallow.behaviour = [](juce::MidiMessage&) { return false; };
    chains.replace(0, 0, &swallow);

    auto m = juce::MidiMessage::controllerEvent(1, 123, 0);
    EXPECT_TRUE(chains.process(0, m));
    EXPECT_EQ(swallow.calls, 0);
}

TEST(PluginChains, ReplaceWaitsUntilNoThreadIsInsideTheReplacedPlugin)
{
    PluginChains chains;
    TestPlugin slow;
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    // Holds the engine thread inside the plug-in until the test lets go. finished is set last, so
    // the editor can tell whether its replacement returned too early.
    slow.behaviour = [&](juce::MidiMessage&)
    {
        inside.store(true);
        while (!release.load())
            std::this_thread::yield();
        finished.store(true);
        return true;
    };
    chains.replace(7, 1, &slow);

    std::thread engine(
        [&]
        {
            auto m = note(60);
            chains.process(7, m);
        });
    // The editor may start only once the engine is known to be inside; otherwise the replacement
    // would have nothing to wait for.
    while (!inside.load())
        std::this_thread::yield();

    std::atomic<bool> replaced{false};
    std::thread editor(
        [&]
        {
            EXPECT_EQ(chains.replace(7, 1, nullptr), &slow);
            replaced.store(true);
            EXPECT_TRUE(finished.load()) << "replaced while the engine was still inside it";
        });

    // Gives the editor ample chance to come back too soon before the test checks that it has not.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(replaced.load());
    release.store(true);
    engine.join();
    editor.join();
    EXPECT_TRUE(replaced.load());
    EXPECT_EQ(chains.get(7, 1), nullptr);
}

// The chain remembers for each channel and key which note it put out. Key 60 went out as 60, so
// its note-off is 60 even though the shift is 12 by then. The record is used up by that: a second
// note-off yields -1.
TEST(PluginChains, AHeldKeysNoteOffComesOutAsItsNoteOnDidWhateverTheChainIsNow)
{
    PluginChains chains;
    TransposerProcessor transposer{0};
    chains.replace(0, 0, &transposer);
    // Returns the note that leaves the chain, or -1 if the message was swallowed.
    auto run = [&](juce::MidiMessage m) { return chains.process(0, m) ? m.getNoteNumber() : -1; };

    EXPECT_EQ(run(note(60)), 60);
    transposer.setTranspositionText("12");
    EXPECT_EQ(run(juce::MidiMessage::noteOff(1, 60)), 60) << "note 60 is the one sounding";
    EXPECT_EQ(run(juce::MidiMessage::noteOff(1, 60)), -1)
        << "a note-off for a key that sounds nothing from the row goes nowhere";

    EXPECT_EQ(run(juce::MidiMessage::noteOn(1, 62, (juce::uint8)90)), 74);
    EXPECT_EQ(run(juce::MidiMessage::noteOn(2, 62, (juce::uint8)90)), 74);
    // Key 62 is now sounding as 74 on channels 1 and 2. With the new shift a fresh stroke would
    // give 61, so a result of 74 shows that the record was used.
    transposer.setTranspositionText("-1");
    EXPECT_EQ(run(juce::MidiMessage::noteOn(2, 62, (juce::uint8)0)), 74)
        << "a note-on with velocity 0 is that note's note-off";
    EXPECT_EQ(run(juce::MidiMessage::noteOn(2, 62, (juce::uint8)90)), 61)
        << "a new note-on takes the current shift";
    EXPECT_EQ(run(juce::MidiMessage::noteOn(2, 62, (juce::uint8)90)), 61) << "struck again, held twice";
    // Three strokes are still held here: one on channel 1 as 74 and two on channel 2 as 61. Their
    // note-offs must come out right with the slot empty, and the two strokes on channel 2 need two
    // note-offs before the next one yields -1.
    EXPECT_EQ(chains.replace(0, 0, nullptr), &transposer);
    EXPECT_EQ(run(juce::MidiMessage::noteOff(1, 62)), 74) << "each channel remembers its own";
    EXPECT_EQ(run(juce::MidiMessage::noteOff(2, 62)), 61)
        << "the Transposer gone, answered for by the record";
    EXPECT_EQ(run(juce::MidiMessage::noteOff(2, 62)), 61);
    EXPECT_EQ(run(juce::MidiMessage::noteOff(2, 62)), -1);
}

TEST(PluginChains, APluginOwedANoteOffGetsItWithTheNoteItSawAndANewOneNever)
{
    PluginChains chains;
    TransposerProcessor up{0};
    up.setTranspositionText("5");
    TestPlugin swallow;
    std::vector<int> seen;
    swallow.behaviour = [&](juce::MidiMessage& m)
    {
        // Note-ons are noted as positive and note-offs as negative numbers, so one list shows both
        // the order and the notes.
        seen.push_back(m.isNoteOn() ? m.getNoteNumber() : -m.getNoteNumber());
        return false;
    };
    TestPlugin added;
    chains.replace(0, 0, &up);
    chains.replace(0, 2, &swallow);

    auto m = note(60);
    EXPECT_FALSE(chains.process(0, m));
    chains.replace(0, 1, &added);
    up.setTranspositionText("7");
    auto off = juce::MidiMessage::noteOff(1, 60);
    EXPECT_FALSE(chains.process(0, off)) << "swallowed as its note-on was";
    // 60 + 5 = 65 both times. The shift of 7 set in between would have made the note-off 67, a
    // note this plug-in was never given.
    EXPECT_EQ(seen, (std::vector<int>{65, -65}));
    EXPECT_EQ(added.calls, 0) << "added after the note-on";
    chains.replace(0, 0, nullptr);
    chains.replace(0, 1, nullptr);
    chains.replace(0, 2, nullptr);
}

TEST(PluginChains, PlugInsAreMadeInstalledRemovedAndDestroyedWithoutTheDelayQueuesLock)
{
    // The queue's lock held elsewhere stands for an engine thread at work: editing the chain on
    // the message thread must never wait for it (nor, the other way round, keep it waiting).
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    PluginChains chains;
    auto first = PluginProcessor::create(PluginProcessor::repeaterType, 4, 120, queue);
    chains.replace(4, 0, first.get()); // the chain's one registration with the queue

    // The first promise tells the test that the lock is held, the second tells the engine thread
    // to let it go.
    std::promise<void> locked;
    std::promise<void> unlock;
    std::thread engine(
        [&]
        {
            const juce::ScopedLock sl(queue.getLock());
            locked.set_value();
            unlock.get_future().wait();
        });
    locked.get_future().wait();

    // Run on a thread of its own, so that an edit that does wait for the lock fails the test after
    // five seconds instead of blocking it for good.
    auto edits =
        std::async(std::launch::async,
                   [&]
                   {
                       for (const char* type : {PluginProcessor::repeaterType, PluginProcessor::triggerType,
                                                PluginProcessor::transposerType})
                       {
                           auto plugin = PluginProcessor::create(type, 4, 120, queue);
                           auto previous = chains.replace(4, 0, plugin.get());
                           // Putting the previous plug-in back returns the new one, which is then
                           // out of the chain when it is destroyed at the end of this pass.
                           // Creation, both replacements and destruction thus all happen while the
                           // lock is held elsewhere.
                           EXPECT_EQ(chains.replace(4, 0, previous), plugin.get());
                       }
                   });
    const bool done = edits.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Released before waiting for the edits, so that even a blocked edit can finish and the
    // threads can be joined.
    unlock.set_value();
    engine.join();
    edits.wait();
    EXPECT_TRUE(done) << "an edit waited for the delay queue's lock";
    chains.replace(4, 0, nullptr);
}
