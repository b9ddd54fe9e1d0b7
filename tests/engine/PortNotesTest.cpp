/*
 * Tests the two records that keep note-ons and note-offs paired. SoundingNotes counts strikes per
 * port, channel and key, and passes on through a callback only the messages the port should get.
 * RowPortMemory queues, per row, channel and key, the ports that note-ons went to, so that a
 * note-off can follow them.
 */
#include "engine/RowPortMemory.h"
#include "engine/SoundingNotes.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

struct PortNotes : testing::Test
{
    SoundingNotes notes;
    std::vector<Bytes> written;

    void write(int port, const juce::MidiMessage& m)
    {
        // One call may hand the callback several messages, or none. Raw bytes are kept so that a
        // comparison covers channel and velocity too: 0x91 is a note-on on channel 2.
        notes.write(port, m,
                    [this](const juce::MidiMessage& out)
                    { written.emplace_back(out.getRawData(), out.getRawData() + out.getRawDataSize()); });
    }
};
} // namespace

TEST_F(PortNotes, APortSoundsOneNotePerKeyUntilItsLastNoteOff)
{
    write(3, juce::MidiMessage::noteOn(2, 60, (juce::uint8)100));
    write(3, juce::MidiMessage::noteOn(2, 60, (juce::uint8)90)); // another row, same key
    write(3, juce::MidiMessage::noteOff(2, 60, (juce::uint8)10));
    EXPECT_EQ(notes.notes(3), juce::Array<int>(60)) << "the second note-on still counts";
    write(3, juce::MidiMessage::noteOff(2, 60, (juce::uint8)20));
    write(3, juce::MidiMessage::noteOff(2, 60, (juce::uint8)30));

    // The second strike writes a note-off of velocity 64 before its own note-on. The note-off of
    // velocity 10 only lowers the count from 2 to 1, the one of 20 ends the note, and the one of
    // 30 finds nothing.
    const std::vector<Bytes> expected{
        {0x91, 60, 100},
        {0x81, 60, 64},
        {0x91, 60, 90},
        {0x81, 60, 20},
    };
    EXPECT_EQ(written, expected) << "struck again, then ended once; a note-off ending nothing is not written";
    EXPECT_TRUE(notes.notes(3).isEmpty());
}

TEST_F(PortNotes, ReleasingAPortEndsEachKeyOnItsChannelThenLiftsItsPedals)
{
    write(0, juce::MidiMessage::noteOn(5, 61, (juce::uint8)1));
    // Two strikes, yet the release below writes a single note-off for the key.
    write(0, juce::MidiMessage::noteOn(5, 61, (juce::uint8)1));
    write(0, juce::MidiMessage::controllerEvent(2, 64, 100));
    write(0, juce::MidiMessage::controllerEvent(3, 64, 100));
    // Channel 3's pedal is already up, so releasing the port sends a pedal-up for channel 2 only,
    // the 0xb1 message.
    write(0, juce::MidiMessage::controllerEvent(3, 64, 0));
    write(1, juce::MidiMessage::noteOn(1, 62, (juce::uint8)1));
    EXPECT_TRUE(notes.isPedalDown(0, 2));
    written.clear();

    notes.releaseAll(0, [this](const juce::MidiMessage& out)
                     { written.emplace_back(out.getRawData(), out.getRawData() + out.getRawDataSize()); });
    EXPECT_EQ(written, (std::vector<Bytes>{{0x84, 61, 127}, {0xb1, 64, 0}}));
    EXPECT_FALSE(notes.isPedalDown(0, 2));
    EXPECT_EQ(notes.notes(1), juce::Array<int>(62)) << "other ports keep theirs";
}

TEST(RowPortMemory, ANoteOffFindsThePortItsNoteOnWentToOldestFirst)
{
    RowPortMemory memory;
    // Ports come back in the order they went in: 7, 7, then 9, with -1 once the list is empty.
    // Channel 2 and row 5 keep lists of their own.
    memory.noteOn(4, 1, 60, 7);
    memory.noteOn(4, 1, 60, 7);
    memory.noteOn(4, 1, 60, 9); // the row's port changed, and the key was struck again
    memory.noteOn(4, 2, 60, 3);
    memory.noteOn(5, 1, 60, 11);

    EXPECT_EQ(memory.takeNoteOff(4, 2, 60), 3) << "its own channel";
    EXPECT_EQ(memory.takeNoteOff(4, 1, 60), 7);
    EXPECT_EQ(memory.takeNoteOff(4, 1, 60), 7);
    EXPECT_EQ(memory.takeNoteOff(4, 1, 60), 9);
    EXPECT_EQ(memory.takeNoteOff(4, 1, 60), -1) << "nothing left: the note-off goes nowhere";
    EXPECT_EQ(memory.takeNoteOff(5, 1, 60), 11);

    memory.noteOn(6, 1, 61, 2);
    memory.clear();
    EXPECT_EQ(memory.takeNoteOff(6, 1, 61), -1) << "a silencing ended it";
}
