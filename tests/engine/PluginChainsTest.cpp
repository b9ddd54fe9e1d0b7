/*
 * Tests how PluginChains passes a message through a row's slots, and how a slot is changed while
 * another thread plays. Each row has its own slots, filled through replace; process runs them in
 * order, and a plug-in may alter the message or return false to stop it. TestPlugin stands in each
 * slot with a behaviour that the test supplies.
 */
#include "engine/PluginChains.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class TestPlugin final : public ChainPlugin
{
public:
    // Left empty, the plug-in passes every message on unchanged.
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
    // Slot 1 stays empty, and the message has to get past it. The reverse order would give 60 * 2
    // - 100 + 12 = 32 instead of 44.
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

TEST(PluginChains, AllNotesOffPassesEveryPluginUntouched)
{
    PluginChains chains;
    TestPlugin swallow;
    swallow.behaviour = [](juce::MidiMessage&) { return false; };
    chains.replace(0, 0, &swallow);

    // Controller 123 is All Notes Off. The plug-in would swallow it if asked, so both the true
    // result and the zero calls show that it was bypassed.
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
    slow.behaviour = [&](juce::MidiMessage&)
    {
        // Tells the test that the engine thread is in the plug-in, then keeps it there until
        // release is set.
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
    // The editor may start only once the engine is inside; otherwise replace would have nothing to
    // wait for.
    while (!inside.load())
        std::this_thread::yield();

    std::atomic<bool> replaced{false};
    std::thread editor(
        [&]
        {
            // Returns the plug-in that was in the slot, and only after the engine's call has
            // ended.
            EXPECT_EQ(chains.replace(7, 1, nullptr), &slow);
            replaced.store(true);
            EXPECT_TRUE(finished.load()) << "replaced while the engine was still inside it";
        });

    // Gives the editor many chances to return too early before checking that it has not.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(replaced.load());
    release.store(true);
    engine.join();
    editor.join();
    EXPECT_TRUE(replaced.load());
    EXPECT_EQ(chains.get(7, 1), nullptr);
}
