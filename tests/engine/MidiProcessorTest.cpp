/*
 * Drives a MidiProcessor through EngineFixture in stepped time: a test plays messages, advances
 * with tick() and compares what takeWrites() hands back, often calling it once beforehand to
 * discard earlier output. Note-ons leave at once but note-offs are delayed by the wait time, so
 * the tests tick well past that delay before they claim that nothing more was sent.
 */
#include "EngineFixture.h"
#include "NoteListenerFunction.h"

namespace
{
struct ProcessorTest : testing::Test, EngineFixture
{
    ProcessorTest()
    {
        // Voice 0 plays on row 0. With a wait time of 25 a note-off leaves 26 ticks after its
        // release, the figure behind the tick counts below.
        route(0, {0});
        settings.setWaitTime(25.0);
    }
};
} // namespace

TEST_F(ProcessorTest, PowerOffStillFeedsTheKeyboardAndCountsButSendsNothing)
{
    std::vector<int> lit;
    NoteListenerFunction keyboard(liveInput,
                                  [&](const juce::MidiMessage& m) { lit.push_back(m.getNoteNumber()); });
    switches.setPower(false);

    noteOn(60);
    noteOn(64);
    play(juce::MidiMessage::controllerEvent(3, 64, 127));
    // 50 ticks outlast the delay of 26, so a queued write would have shown up too.
    tick(50);

    EXPECT_EQ(lit, (std::vector<int>{60, 64}));
    EXPECT_EQ(liveInput.heldNotes.load(), 2);
    EXPECT_EQ(liveInput.sustainValue.load(), 127);
    EXPECT_EQ(processor->getHeldInputNotes(), 2);
    EXPECT_EQ(processor->getSustainValue(), 0)
        << "the engine's own pedal value follows only while power is on";
    EXPECT_TRUE(takeWrites().empty());
}

TEST_F(ProcessorTest, BypassSendsTheMessageUnchangedToAll32Ports)
{
    switches.setBypass(true);
    play(juce::MidiMessage::noteOn(5, 61, (juce::uint8)90));
    tick();

    auto w = takeWrites();
    ASSERT_EQ(w.size(), 32u);
    for (int p = 0; p < 32; ++p)
    {
        EXPECT_EQ(w[(size_t)p].port, p);
        // Status 0x94 is a note-on for channel 5: the low four bits hold the channel minus one,
        // and bypass leaves them alone.
        EXPECT_EQ(w[(size_t)p].bytes, (std::vector<juce::uint8>{0x94, 61, 90}));
    }
}

TEST_F(ProcessorTest, WithoutBypassChannelMessagesContinueOnChannelOne)
{
    play(juce::MidiMessage::noteOn(5, 61, (juce::uint8)90));
    play(juce::MidiMessage::pitchWheel(9, 9000));
    tick();

    auto w = takeWrites();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].bytes, (std::vector<juce::uint8>{0x90, 61, 90}));
    // Played on channel 9, which would be 0xe8; the low four bits are zero, so it left on channel
    // 1.
    EXPECT_EQ(w[1].status(), 0xe0);
}

TEST_F(ProcessorTest, SystemMessagesKeepTheirStatusInBypass)
{
    switches.setBypass(true);
    // A clock byte has no channel. Its low four bits are part of the status and must not be
    // rewritten as one.
    play(juce::MidiMessage(0xf8));
    tick();
    auto w = takeWrites();
    ASSERT_EQ(w.size(), 32u);
    EXPECT_EQ(w[0].bytes, (std::vector<juce::uint8>{0xf8}));
    EXPECT_TRUE(processor->getSoundingNotes(0).isEmpty());
}

TEST_F(ProcessorTest, Controller31AsksForAQuickLoadSlotAndGoesNowhereElse)
{
    std::vector<int> requested;
    processor->onQuickLoadRequest = [&](int slot) { requested.push_back(slot); };

    // The controller's value, 2, is the slot asked for.
    play(juce::MidiMessage::controllerEvent(1, 31, 2));
    tick(5);
    // Requests are handed over here, so the call has to come before the check.
    processor->handlePendingRequests();

    EXPECT_EQ(requested, (std::vector<int>{2}));
    EXPECT_TRUE(takeWrites().empty());
}

TEST_F(ProcessorTest, SustainIsStoredAndForwarded)
{
    play(juce::MidiMessage::controllerEvent(1, 64, 100));
    tick();
    EXPECT_EQ(processor->getSustainValue(), 100);
    auto w = takeWrites();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].bytes, (std::vector<juce::uint8>{0xb0, 64, 100}));
}

TEST_F(ProcessorTest, NoteOffsLeaveAnalysisTimePlusOneAfterTheAllocatorReleasesThem)
{
    settings.setWaitTime(40.0);
    noteOn(60);
    tick(3);
    noteOff(60);
    // The key goes up after 3 ticks, so with a wait time of 40 the note-off is due at 3 + 40 + 1 =
    // 44.
    const int releasedAt = now;
    tick(100);

    auto w = takeWrites();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_TRUE(w[0].isNoteOn());
    EXPECT_EQ(w[0].tick, 0) << "a note-on leaves at once, from the thread that played it";
    EXPECT_TRUE(w[1].isNoteOff());
    EXPECT_EQ(w[1].tick, releasedAt + 41);
}

TEST_F(ProcessorTest, ANoteOnWithVelocityZeroIsANoteOffEverywhere)
{
    noteOn(60);
    play(juce::MidiMessage::noteOn(1, 60, (juce::uint8)0));
    tick(60);
    EXPECT_EQ(processor->getHeldInputNotes(), 0);
    EXPECT_EQ(liveInput.heldNotes.load(), 0);
    auto w = takeWrites();
    ASSERT_EQ(w.size(), 2u);
    // Released at tick 0 with the fixture's wait time of 25: 0 + 25 + 1.
    EXPECT_EQ(w[1].tick, 26);
}

TEST_F(ProcessorTest, AllNotesOffSilencesEveryPortWithWhatSoundsThere)
{
    // Adds row 3 to voice 0, which keeps row 0 from the fixture, so one note sounds on two ports.
    route(0, {3});
    matrix.setPort(3, 7); // row 3 plays on port index 6
    noteOn(60);
    noteOn(64); // waits: one voice
    tick();
    takeWrites();

    processor->resetEngine();
    tick();

    auto w = takeWrites();
    // Controller 123 for each of the 32 ports, plus a note-off for 60 on the two ports where it
    // sounds. Note 64 was still waiting and never sounded, so it gets none.
    ASSERT_EQ(w.size(), 32u + 2u);
    std::vector<std::vector<juce::uint8>> port0, port6, port9;
    for (auto& x : w)
    {
        if (x.port == 0)
            port0.push_back(x.bytes);
        if (x.port == 6)
            port6.push_back(x.bytes);
        if (x.port == 9)
            port9.push_back(x.bytes);
    }
    using Bytes = std::vector<juce::uint8>;
    // The note-off has to come before controller 123 on the same port.
    EXPECT_EQ(port0, (std::vector<Bytes>{{0x80, 60, 127}, {0xb0, 123, 0}}));
    EXPECT_EQ(port6, (std::vector<Bytes>{{0x80, 60, 127}, {0xb0, 123, 0}}));
    EXPECT_EQ(port9, (std::vector<Bytes>{{0xb0, 123, 0}}));

    tick(60);
    EXPECT_TRUE(takeWrites().empty()) << "the allocator's own release ends nothing more";

    processor->allNotesOff();
    tick();
    EXPECT_EQ(takeWrites().size(), 32u) << "nothing sounds any more";
}

TEST_F(ProcessorTest, ARowWithoutAPortSendsNothingAndRecordsNothing)
{
    // Port numbers in the matrix start at 1, and 0 means no port.
    matrix.setPort(0, 0);
    noteOn(60);
    tick(5);
    EXPECT_TRUE(takeWrites().empty());
    for (int p = 0; p < 32; ++p)
        EXPECT_TRUE(processor->getSoundingNotes(p).isEmpty());
}

TEST_F(ProcessorTest, PortsOutsideTheBankAreIgnored)
{
    // The ports are numbered 0 to 31, so 32 and -1 lie just outside at either end.
    processor->sendToPort(juce::MidiMessage::noteOn(1, 60, (juce::uint8)1), 32);
    processor->sendToPort(juce::MidiMessage::noteOn(1, 60, (juce::uint8)1), -1);
    tick(2);
    EXPECT_TRUE(takeWrites().empty());
}

TEST_F(ProcessorTest, TheWaitingQuickLoadIsAppliedOnceTheInputIsSilent)
{
    int loads = 0;
    int applied = 0;
    bool waiting = true;
    // Returns whether something was loaded. The exchange clears the flag, so the waiting load can
    // be taken once and a further question gets false.
    processor->loadWaitingQuickLoad = [&]
    {
        if (!std::exchange(waiting, false))
            return false;
        ++loads;
        return true;
    };
    processor->onQuickLoadApplied = [&] { ++applied; };

    noteOn(60);
    play(juce::MidiMessage::controllerEvent(1, 64, 127));
    // The key is up again, but silence also needs the pedal released.
    noteOff(60);
    processor->handlePendingRequests();
    EXPECT_EQ(loads, 0) << "the pedal is still down";

    // Lets the delayed note-off of 60 leave and throws it away, so that the count below sees the
    // writes made from here on.
    tick(40);
    takeWrites();
    play(juce::MidiMessage::controllerEvent(1, 64, 0));
    processor->handlePendingRequests();
    tick();

    EXPECT_EQ(loads, 1);
    EXPECT_EQ(applied, 1);
    int controller123 = 0;
    // The pedal message also has status 0xb0, so the controller number must be checked as well.
    for (auto& w : takeWrites())
        controller123 += (w.status() == 0xb0 && w.data1() == 123) ? 1 : 0;
    EXPECT_EQ(controller123, 32) << "loading silences every port";
}

TEST_F(ProcessorTest, ChangingTheVoiceCountSwitchesAllocatorAndResetsIt)
{
    // More than one voice selects mode 1, whose allocator needs its timer running; going back to
    // one voice at the end must stop it.
    setVoices(3);
    EXPECT_EQ(processor->getAllocatorMode(), 1);
    EXPECT_TRUE(processor->getPolySplitter().getPolyObject().isTimerRunning());

    route(1, {1});
    route(2, {2});
    noteOn(60);
    noteOn(64);
    noteOn(67);
    tick(30);
    // Pairs of port and note: 60 went to port 2 and 67 to port 0, the assignment that the release
    // below has to reverse.
    EXPECT_EQ(noteOns(takeWrites()), (std::vector<std::pair<int, int>>{{2, 60}, {1, 64}, {0, 67}}));

    setVoices(4); // same mode, still a reset
    tick(30);
    std::vector<std::pair<int, int>> released;
    for (auto& x : takeWrites())
        if (x.isNoteOff() && x.data2() == 89)
            released.emplace_back(x.port, x.data1());
    // The order of the releases does not matter here, just which port lets go of which note.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<std::pair<int, int>>{{0, 67}, {1, 64}, {2, 60}}))
        << "each note is released on the row that played it, not through the new count's mapping";

    setVoices(1);
    EXPECT_EQ(processor->getAllocatorMode(), 0);
    EXPECT_FALSE(processor->getPolySplitter().getPolyObject().isTimerRunning());
}

TEST_F(ProcessorTest, SwitchingFromOneVoiceToSeveralReleasesTheSoundingNote)
{
    noteOn(60);
    tick();
    takeWrites();

    // The change of allocator must end note 60 itself, since the one that takes over did not start
    // it. The key's own release afterwards must not add a second note-off, hence exactly one
    // write.
    setVoices(3);
    noteOff(60);
    tick(60);

    auto w = takeWrites();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_TRUE(w[0].isNoteOff());
    EXPECT_EQ(w[0].data1(), 60);
    EXPECT_EQ(w[0].port, 0);
}
