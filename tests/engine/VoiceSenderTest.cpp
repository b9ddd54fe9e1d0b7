/*
 * Checks how VoiceSender passes one message to several rows: the first row gets it at once and
 * unchanged, while later rows may get it delayed and with varied velocity or controller value. The
 * sender writes through its output callback, directly or later from the stepped queue, and the
 * fixture records each message with the tick it left on. Both the sender and the tests' own random
 * generator start from the same seed, so expected delays and velocities can be computed by
 * repeating the draws in the same order.
 */
#include "engine/VoiceSender.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
struct Sent
{
    int tick;
    int row;
    juce::MidiMessage message;
};

struct VoiceSenderTest : testing::Test
{
    static constexpr juce::int64 seed = 12345;

    // The sender is built on the settings and the queue, so both are declared before it and
    // outlive it.
    EngineSettings settings;
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    VoiceSender sender{settings, queue};
    std::vector<Sent> sent;
    int now = 0;
    const std::vector<juce::MidiMessage> none;

    VoiceSenderTest()
    {
        sender.output = [this](const juce::MidiMessage& m, int row) { sent.push_back({now, row, m}); };
        sender.setSeed(seed);
    }

    void tick(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The tick is counted before the queue runs, so a message leaving on the first
            // callback is recorded with tick 1, and tick 0 means it was sent directly.
            ++now;
            queue.hiResTimerCallback();
        }
    }

    void send(const juce::MidiMessage& m, std::vector<int> rows,
              const std::vector<juce::MidiMessage>& followers = {})
    {
        sender.send(m, followers, rows.data(), (int)rows.size());
    }

    // Returns the first match, or null if there is none. Where a row gets several notes of the
    // same kind, the test has to search by note or channel itself.
    const Sent* find(int row, bool noteOn) const
    {
        for (auto& s : sent)
            if (s.row == row && s.message.isNoteOn() == noteOn)
                return &s;
        return nullptr;
    }
};

/** The humanizer's draws for one varied row, made independently of the sender. */
struct Draws
{
    int r;
    float f;
    bool lower;

    // The order of the three draws must match the sender's: a swapped or missing one would shift
    // all later values. r lies in 0 to 249 and f in 0 up to but not including 1.
    static Draws next(juce::Random& random)
    {
        Draws d;
        d.r = random.nextInt(250);
        d.f = random.nextFloat();
        d.lower = (random.nextInt() & 1) != 0;
        return d;
    }
};
} // namespace

TEST_F(VoiceSenderTest, WithoutHumanizingEveryRowGetsTheSameNoteAndLaterRowsFollowByTicks)
{
    send(juce::MidiMessage::noteOn(1, 60, (juce::uint8)77), {4, 5, 6});
    tick(3);
    send(juce::MidiMessage::noteOff(1, 60, (juce::uint8)40), {4, 5, 6});
    tick(10);

    ASSERT_EQ(sent.size(), 6u);
    for (auto& s : sent)
        EXPECT_EQ(s.message.getVelocity(), s.message.isNoteOn() ? 77 : 40);
    EXPECT_EQ(find(4, true)->tick, 0) << "the first row at once";
    EXPECT_EQ(find(5, true)->tick, 1) << "later rows on the next tick";
    EXPECT_EQ(find(4, false)->tick, 3);
    // Without variation a later row's note-off still waits 5 ticks, so sent at tick 3 it leaves at
    // 8, while the first row's leaves at 3.
    EXPECT_EQ(find(5, false)->tick, 3 + 5);
    EXPECT_EQ(find(6, false)->tick, 3 + 5);
    EXPECT_EQ(sender.getNumNoteDelays(), 0);
}

TEST_F(VoiceSenderTest, NoteTimingDelaysEachLaterRowByItsOwnDrawAndItsNoteOffFiveMore)
{
    settings.setNoteTiming(1.0);
    juce::Random expected(seed);
    // The first row takes no draw, so the first set belongs to row 5 and the second to row 6.
    const Draws row5 = Draws::next(expected);
    const Draws row6 = Draws::next(expected);

    send(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), {4, 5, 6});
    tick(10);
    send(juce::MidiMessage::noteOff(1, 60), {4, 5, 6});
    tick(600);

    EXPECT_EQ(find(4, true)->tick, 0);
    // A drawn delay of 0 still waits for the next tick. The note-off below adds 5 to the raw draw,
    // not to this raised value.
    EXPECT_EQ(find(5, true)->tick, std::max(1, row5.r));
    EXPECT_EQ(find(6, true)->tick, std::max(1, row6.r));
    EXPECT_EQ(find(5, false)->tick, 10 + row5.r + 5);
    EXPECT_EQ(find(6, false)->tick, 10 + row6.r + 5);
}

TEST_F(VoiceSenderTest, VelocityVariationFollowsTheDrawsAndStaysAudible)
{
    settings.setNoteVelo(1.0);
    juce::Random expected(seed);

    for (int velocity : {1, 64, 127})
    {
        sent.clear();
        send(juce::MidiMessage::noteOn(1, 60, (juce::uint8)velocity), {0, 1});
        tick(1);
        const Draws d = Draws::next(expected);
        const float amount = d.f * 0.6f;
        const float played = (float)velocity * (1.0f / 127.0f);
        // The change is at most 0.6 of the full range and the result is kept within 1/127 to 1.
        // Velocity 1 varied downwards therefore stays 1 instead of becoming 0, which would turn
        // the note-on into a note-off.
        const float v = juce::jlimit(1.0f / 127.0f, 1.0f, played + (d.lower ? -amount : amount));

        const auto* varied = find(1, true);
        ASSERT_NE(varied, nullptr);
        EXPECT_EQ(varied->message.getVelocity(), juce::roundToInt(v * 127.0f)) << "velocity " << velocity;
        EXPECT_GE(varied->message.getVelocity(), 1);
        EXPECT_LE(varied->message.getVelocity(), 127);
        send(juce::MidiMessage::noteOff(1, 60), {0, 1});
        // The note-off uses up a set of draws as well. Its values are not needed, but skipping
        // them would put the next velocity out of step.
        Draws::next(expected);
        tick(300);
    }
}

TEST_F(VoiceSenderTest, ControllerCopiesSpreadTheirValuesAndDelaysByPosition)
{
    settings.setCCValue(1.0);
    settings.setCCTiming(0.5);

    send(juce::MidiMessage::controllerEvent(1, 1, 64), {0, 1, 2, 3});
    tick(100);

    ASSERT_EQ(sent.size(), 4u);
    std::map<int, std::pair<int, int>> byRow; // row -> (value, tick)
    for (auto& s : sent)
        byRow[s.row] = {s.message.getControllerValue(), s.tick};
    EXPECT_EQ(byRow[0], std::make_pair(64, 0));
    // The spread depends on the row's position and not on the random generator, so the numbers are
    // fixed. Fractions of a tick are dropped: 139 x 0.5 = 69.5 gives 69.
    EXPECT_EQ(byRow[1], std::make_pair(67, 69)); // 139 x 0.5
    EXPECT_EQ(byRow[2], std::make_pair(59, 14)); // 28 x 0.5
    EXPECT_EQ(byRow[3], std::make_pair(72, 83)); // 167 x 0.5
}

TEST_F(VoiceSenderTest, ControllerValuesStayInRange)
{
    settings.setCCValue(1.0);
    // 126 and 1 lie one step inside the ends, so even a small spread could leave 0 to 127 if it
    // were not limited.
    send(juce::MidiMessage::controllerEvent(1, 1, 126), {0, 1, 2});
    send(juce::MidiMessage::controllerEvent(1, 1, 1), {0, 1, 2});
    tick(2);
    for (auto& s : sent)
    {
        EXPECT_GE(s.message.getControllerValue(), 0);
        EXPECT_LE(s.message.getControllerValue(), 127);
    }
}

TEST_F(VoiceSenderTest, SustainBankSelectAndChannelPressureReachEveryRowAtOnceUnchanged)
{
    settings.setCCTiming(1.0);
    settings.setCCValue(1.0);
    settings.setNoteTiming(1.0);
    // All the variation that could apply is turned up, yet these messages must arrive byte for
    // byte. No tick is made, so anything put in the queue would be missing from the count.
    for (auto& m :
         {juce::MidiMessage::controllerEvent(2, 64, 100), juce::MidiMessage::controllerEvent(2, 32, 5),
          juce::MidiMessage::channelPressureChange(2, 70)})
    {
        sent.clear();
        send(m, {0, 1, 2});
        ASSERT_EQ(sent.size(), 3u);
        for (auto& s : sent)
        {
            EXPECT_EQ(s.tick, 0);
            EXPECT_EQ(juce::MemoryBlock(s.message.getRawData(), (size_t)s.message.getRawDataSize()),
                      juce::MemoryBlock(m.getRawData(), (size_t)m.getRawDataSize()));
        }
    }
    EXPECT_EQ(queue.getNumWaiting(), 0);
}

TEST_F(VoiceSenderTest, ANoteOffWithoutItsVariedNoteOnLeaves255TicksLate)
{
    // Note 61 was never struck, so there is no recorded delay to look up and the later row falls
    // back to 255.
    send(juce::MidiMessage::noteOff(1, 61), {0, 1});
    tick(300);
    ASSERT_NE(find(1, false), nullptr);
    EXPECT_EQ(find(1, false)->tick, 255);
}

TEST_F(VoiceSenderTest, FollowersGetTheNoteOffsDelayAndAreRemembered)
{
    settings.setNoteTiming(1.0);
    juce::Random expected(seed);
    const Draws noteOnDraw = Draws::next(expected);

    send(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), {0, 1});
    tick(5);
    // The follower starts on row 1 together with the delayed end of note 60, so it takes r + 5
    // rather than a new timing draw.
    send(juce::MidiMessage::noteOff(1, 60), {0, 1}, {juce::MidiMessage::noteOn(1, 63, (juce::uint8)90)});
    tick(600);

    const int offDelay = noteOnDraw.r + 5;
    std::vector<std::pair<int, int>> row1; // (note, tick)
    for (auto& s : sent)
        if (s.row == 1 && s.message.getNoteNumber() == 63)
            row1.emplace_back(63, s.tick);
    ASSERT_EQ(row1.size(), 1u);
    EXPECT_EQ(row1[0].second, 5 + offDelay);
    EXPECT_EQ(sender.getNumNoteDelays(), 1) << "the follower waits for its own note-off";

    send(juce::MidiMessage::noteOff(1, 63), {0, 1});
    tick(600);
    EXPECT_EQ(sender.getNumNoteDelays(), 0);
}

TEST_F(VoiceSenderTest, ANoteOffTakesTheDelayOfItsOwnNoteOnAndTheRecordWithIt)
{
    settings.setNoteTiming(1.0);
    juce::Random expected(seed);
    const Draws first = Draws::next(expected);
    const Draws second = Draws::next(expected);

    // The same note on two channels of one row: each note-off is matched to its own channel's
    // note-on, and a record once used is gone.
    send(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), {0, 1});
    send(juce::MidiMessage::noteOn(2, 60, (juce::uint8)100), {0, 1});
    tick(1);
    // Released in the reverse order: matching by note number alone, oldest first, would give
    // channel 2 the delay of channel 1.
    send(juce::MidiMessage::noteOff(2, 60), {0, 1});
    send(juce::MidiMessage::noteOff(1, 60), {0, 1});
    tick(600);

    auto noteOffTick = [&](int channel)
    {
        for (auto& s : sent)
            if (s.row == 1 && s.message.isNoteOff() && s.message.getChannel() == channel)
                return s.tick;
        // The expected ticks are at least 6, so -1 for a missing note-off fails the comparison.
        return -1;
    };
    EXPECT_EQ(noteOffTick(2), 1 + second.r + 5);
    EXPECT_EQ(noteOffTick(1), 1 + first.r + 5);
    EXPECT_EQ(sender.getNumNoteDelays(), 0);
}
