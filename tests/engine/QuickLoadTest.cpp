/*
 * Requests quick-load slots by click and by controller 31, with the hands free or with keys and
 * pedals down, and checks when the load happens and that no note hangs across it. The four presets
 * have 1, 4, 5 and 3 voices, so the arrangement's voice count tells which one is loaded. Messages
 * go in through play(), settle() lets time and posted requests run, and the helpers fold the port
 * writes into one PortState that outlives a load, so a note the old preset left sounding shows up
 * afterwards.
 */
#include "StateFixture.h"

#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
/** The program's state with the factory presets in four slots: slot 0 "1 voice - 4 parts
    (unison 8va)", slot 3 "4 voices - 4 parts", slot 7 "5 voices - 5 parts", slot 12 "3 voices -
    3 parts (open position)". */
struct QuickLoadTest : ::testing::Test, StateFixture
{
    // Test cases run side by side in processes of their own: each takes a folder no other can.
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("marvolanto-quickload-" + juce::Uuid().toString());
    // Bound to the state the base class has already built, since bases are constructed before
    // members.
    QuickLoadSlots& slots = state->getQuickLoad();
    PortState ports;

    QuickLoadTest()
    {
        // The ASSERT macros return from the function and cannot be used in a constructor, so a
        // failed install is reported and the test runs on.
        EXPECT_TRUE(FactoryPresets::install(folder).wasOk());
        slots.setPresetPath(0, folder.getChildFile("1 voice - 4 parts (unison 8va).xml"));
        slots.setPresetPath(3, folder.getChildFile("4 voices - 4 parts.xml"));
        slots.setPresetPath(7, folder.getChildFile("5 voices - 5 parts.xml"));
        slots.setPresetPath(12, folder.getChildFile("3 voices - 3 parts (open position).xml"));
    }
    ~QuickLoadTest() override { folder.deleteRecursively(); }

    void chord(std::initializer_list<int> notes, bool on)
    {
        for (int note : notes)
            play(on ? juce::MidiMessage::noteOn(1, note, (juce::uint8)90)
                    : juce::MidiMessage::noteOff(1, note));
        settle();
    }

    /** Past Analysis Time, with what the engine posted to the message thread run. */
    void settle()
    {
        // The order matters: the first ticks let the engine act on the keys and post its requests,
        // the call then runs them in place of the message thread, and the last ticks let out what
        // they queued before the writes are taken.
        tick(60);
        state->getProcessor().handlePendingRequests();
        tick(5);
        ports.apply(takeWrites());
    }

    /** The ports a held chord's note-ons reached, played and released on the loaded preset. */
    std::set<int> portsOfChord(std::initializer_list<int> notes)
    {
        std::set<int> reached;
        for (int note : notes)
            play(juce::MidiMessage::noteOn(1, note, (juce::uint8)90));
        tick(60);
        auto written = takeWrites();
        for (auto& w : written)
            if (w.isNoteOn())
                reached.insert(w.port);
        // The writes have been taken and will not come again. Unless they are folded in before the
        // release, the note-offs would reach a PortState that never saw their note-ons.
        ports.apply(written);
        chord(notes, false);
        return reached;
    }
};
} // namespace

TEST_F(QuickLoadTest, WithTheHandsFreeAClickLoadsAtOnce)
{
    // No settle() follows, so the load has to be complete when requestLoad returns.
    slots.requestLoad(3);
    EXPECT_EQ(arrangement.getNumVoices(), 4);
    EXPECT_EQ(slots.getLoadedSlot(), 3);
    EXPECT_EQ(portsOfChord({60, 64, 67, 72}), (std::set<int>{0, 1, 2, 3}));
    EXPECT_TRUE(ports.hanging().empty());
}

TEST_F(QuickLoadTest, ARequestDuringAChordWaitsForTheReleaseAndTheLastOneWins)
{
    // Slot 0 has one voice: a count of 1 further down means that neither of the later requests has
    // been carried out.
    slots.requestLoad(0);
    chord({60, 64, 67}, true);
    slots.requestLoad(3);
    slots.requestLoad(7);
    settle();
    EXPECT_EQ(arrangement.getNumVoices(), 1) << "nothing loads while the chord is held";
    EXPECT_TRUE(slots.isWaiting(7));
    EXPECT_FALSE(slots.isWaiting(3));

    play(juce::MidiMessage::noteOff(1, 60));
    play(juce::MidiMessage::noteOff(1, 64));
    settle();
    EXPECT_EQ(arrangement.getNumVoices(), 1) << "one key is still down";

    play(juce::MidiMessage::noteOff(1, 67));
    settle();
    EXPECT_EQ(arrangement.getNumVoices(), 5);
    EXPECT_EQ(slots.getLoadedSlot(), 7);
    EXPECT_FALSE(slots.isWaiting(7));
    EXPECT_TRUE(ports.hanging().empty()) << ports.hanging().front();
    EXPECT_EQ(portsOfChord({48, 55, 60, 64, 67}), (std::set<int>{0, 1, 2, 3, 4}));
}

TEST_F(QuickLoadTest, ThePedalHoldsARequestUntilItIsUp)
{
    // Controller 64 is the sustain pedal. No key is pressed before the request, so the pedal alone
    // has to hold it back.
    play(juce::MidiMessage::controllerEvent(1, 64, 127));
    settle();
    slots.requestLoad(3);
    settle();
    EXPECT_TRUE(slots.isWaiting(3));
    EXPECT_NE(arrangement.getNumVoices(), 4);

    play(juce::MidiMessage::controllerEvent(1, 64, 0));
    settle();
    EXPECT_EQ(arrangement.getNumVoices(), 4);
    EXPECT_EQ(slots.getLoadedSlot(), 3);
}

TEST_F(QuickLoadTest, Controller31PicksTheSlotByItsValue)
{
    // The value is the slot index itself: 12 loads slot 12, the preset with 3 voices.
    play(juce::MidiMessage::controllerEvent(1, 31, 12));
    settle();
    EXPECT_EQ(slots.getLoadedSlot(), 12);
    EXPECT_EQ(arrangement.getNumVoices(), 3);

    // These values have to leave slot 12 loaded.
    for (int value : {100, 127})
    {
        play(juce::MidiMessage::controllerEvent(1, 31, value));
        settle();
        EXPECT_EQ(slots.getLoadedSlot(), 12) << value;
    }

    chord({60, 64}, true);
    play(juce::MidiMessage::controllerEvent(1, 31, 3));
    settle();
    EXPECT_TRUE(slots.isWaiting(3)) << "a controller request waits for the hands like a click";
    chord({60, 64}, false);
    // chord() settles after the release, so the load is already done here.
    EXPECT_EQ(slots.getLoadedSlot(), 3);
    EXPECT_TRUE(ports.hanging().empty());
}

TEST_F(QuickLoadTest, AStrayNoteOffLeavesTheWaitForAHeldChord)
{
    // A key held while the program started is released: the engine never saw it pressed.
    play(juce::MidiMessage::noteOff(1, 100, (juce::uint8)0), 1);
    // In MIDI a note-on with velocity 0 is a note-off. After two stray releases, a plain count of
    // presses minus releases would stand at -2 + 2 = 0 while the two-key chord is held, and the
    // request would load at once.
    play(juce::MidiMessage::noteOn(3, 100, (juce::uint8)0), 2);
    settle();

    chord({60, 64}, true);
    slots.requestLoad(3);
    settle();
    EXPECT_TRUE(slots.isWaiting(3)) << "the chord is held";
    EXPECT_NE(arrangement.getNumVoices(), 4);

    chord({60, 64}, false);
    EXPECT_EQ(slots.getLoadedSlot(), 3);
    EXPECT_EQ(arrangement.getNumVoices(), 4);
}

TEST_F(QuickLoadTest, TheWaitEndsOnlyWhenThePedalsOfEveryInputAndChannelAreUp)
{
    // The last argument is the input. Three pedals are down: channel 1 on input 1, and channels 2
    // and 5 on input 2.
    play(juce::MidiMessage::controllerEvent(1, 64, 127), 1); // keyboard A
    play(juce::MidiMessage::controllerEvent(2, 64, 100), 2); // keyboard B
    play(juce::MidiMessage::controllerEvent(5, 64, 90), 2);  // B's second channel
    settle();
    slots.requestLoad(3);
    settle();
    ASSERT_TRUE(slots.isWaiting(3));

    play(juce::MidiMessage::controllerEvent(2, 64, 0), 2);
    // The channel of input 1's pedal, but from input 2: pedals told apart by channel alone would
    // count A's as up from here on.
    play(juce::MidiMessage::controllerEvent(1, 64, 0), 2); // B never held channel 1 down
    settle();
    EXPECT_TRUE(slots.isWaiting(3)) << "A and B's channel 5 still hold their pedals";
    play(juce::MidiMessage::controllerEvent(5, 64, 0), 2);
    settle();
    EXPECT_TRUE(slots.isWaiting(3)) << "A still holds its pedal";
    EXPECT_NE(arrangement.getNumVoices(), 4);

    play(juce::MidiMessage::controllerEvent(1, 64, 0), 1);
    settle();
    EXPECT_EQ(slots.getLoadedSlot(), 3);
    EXPECT_EQ(arrangement.getNumVoices(), 4);
}
