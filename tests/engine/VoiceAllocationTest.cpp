/*
 * Plays keys into an engine whose time moves only by tick, and checks on which port, and at which
 * tick, each note leaves. takeWrites hands over what reached the ports since it was last called,
 * so a call whose result is dropped clears the way for the next check. With several voices, keys
 * are gathered in an analysis window before they are shared out; a single voice answers within a
 * tick or two. Voices are usually routed to the port of their own number, so a port in an expected
 * list stands for a voice.
 */
#include "EngineFixture.h"
#include "engine/EngineLog.h"

namespace
{
using Notes = std::vector<std::pair<int, int>>; // (port, note)

struct AllocationTest : testing::Test, EngineFixture
{
    /** Voices 0 to n-1 on rows 0 to n-1 (so on ports 0 to n-1). */
    void voicesOnRows(int n)
    {
        for (int v = 0; v < n; ++v)
            route(v, {v});
        setVoices(n);
    }

    /** 60, 64, 67 on three voices, sounded and released, so the chord is remembered; then
        silence for the given ticks. What reached the ports is dropped. */
    void playAndReleaseChordOnThreeVoices(int silence)
    {
        voicesOnRows(3);
        for (int n : {60, 64, 67})
            noteOn(n);
        // 30 ticks outlast the 25-tick window, so the chord is sounding before its keys are
        // released. Released earlier, it would test a different path.
        tick(30);
        for (int n : {60, 64, 67})
            noteOff(n);
        tick(silence);
        takeWrites();
    }

    // Velocity tells two kinds of note-off apart in these tests: 64 marks the end of a key let go,
    // 89 a release the engine makes itself, in a revoicing or a reset.
    Notes noteOffsWithVelocity(const std::vector<PortWrite>& w, int velocity)
    {
        Notes result;
        for (auto& x : w)
            if (x.isNoteOff() && x.data2() == velocity)
                result.emplace_back(x.port, x.data1());
        return result;
    }

    std::string silently(const std::function<void()>& f)
    {
        // The log is flushed before the capture so that earlier lines stay out of it, and again
        // after f so that f's own lines are in it when it is read. The returned text can be
        // compared or just dropped.
        EngineLog::get().flush();
        testing::internal::CaptureStdout();
        f();
        EngineLog::get().flush();
        return testing::internal::GetCapturedStdout();
    }
};
} // namespace

TEST_F(AllocationTest, AChordIsSplitInPitchOrderWhenTheAnalysisWindowEnds)
{
    voicesOnRows(3);
    noteOn(60);
    tick(5);
    noteOn(64);
    tick(5);
    noteOn(67);
    // 5 + 5 + 14 makes 24 ticks since the first key. The window counts from that key and later
    // keys do not extend it, so the next single tick sends the whole chord.
    tick(14);
    EXPECT_TRUE(takeWrites().empty()) << "nothing leaves before the window ends";

    tick();
    auto w = takeWrites();
    EXPECT_EQ(noteOns(w), (Notes{{2, 60}, {1, 64}, {0, 67}}))
        << "67 on voice 1, 64 on voice 2, 60 on voice 3";
    for (auto& x : w)
        EXPECT_EQ(x.tick, 25);
}

TEST_F(AllocationTest, AKeyBelowAFullChordWaitsThenTheChordIsRevoiced)
{
    voicesOnRows(3);
    noteOn(60);
    noteOn(64);
    noteOn(67);
    tick(30);
    takeWrites();

    // A fourth key finds all three voices taken: the window passes, one log line is written and no
    // port gets anything.
    noteOn(55);
    const auto out = silently([this] { tick(30); });
    EXPECT_EQ(out, "Num Notes Playing == Num Voices == do nothing\n");
    EXPECT_TRUE(takeWrites().empty());

    // Letting 67 go leaves 55, 60 and 64 for three voices, so each voice moves down to the next
    // key: port 0 from 67 to 64, port 1 from 64 to 60, port 2 from 60 to 55. No note-on may leave
    // in the first 25 ticks.
    noteOff(67);
    tick(25);
    auto w = takeWrites();
    EXPECT_TRUE(noteOns(w).empty());
    tick(26);
    w = takeWrites();
    EXPECT_EQ(noteOffsWithVelocity(w, 64), (Notes{{0, 67}})) << "the released key";
    EXPECT_EQ(noteOns(w), (Notes{{2, 55}, {1, 60}, {0, 64}})) << "55, 60, 64 take slots 0, 1, 2";
    EXPECT_EQ(noteOffsWithVelocity(w, 89), (Notes{{1, 64}, {2, 60}}))
        << "the voices above 55 were released to make room";
}

TEST_F(AllocationTest, FewerKeysThanVoicesGoToTheVoicesOfTheNearestRememberedNotes)
{
    playAndReleaseChordOnThreeVoices(100);

    // 66 is 1 away from 67 but 2 away from 64, so it returns to port 0. Without the memory it
    // would go to port 2, as the next test shows.
    noteOn(66); // nearest to the remembered 67 of voice 1
    tick(30);
    EXPECT_EQ(noteOns(takeWrites()), (Notes{{0, 66}}));
}

TEST_F(AllocationTest, TheMemoryIsForgottenAfterMemoryResetOfSilence)
{
    // The 600 ticks of silence outlast this limit of 500, while the 100 ticks in the test above
    // leave the memory in place.
    settings.setMemoryResetTime(500.0);
    playAndReleaseChordOnThreeVoices(600);
    EXPECT_TRUE(processor->getPolySplitter().getPolyObject().getMemory().empty());

    noteOn(66); // no memory: the lowest free slot, voice 3
    tick(30);
    EXPECT_EQ(noteOns(takeWrites()), (Notes{{2, 66}}));
}

TEST_F(AllocationTest, MoreKeysThanVoicesFillTheVoicesFromMemoryOneTickApart)
{
    playAndReleaseChordOnThreeVoices(100);

    // The remembered 60, 64 and 67 each draw their nearest key: 59, 65 and 68, each 1 away. 48 and
    // 72 are left without a voice.
    for (int n : {48, 59, 65, 68, 72})
        noteOn(n);
    silently([this] { tick(30); });
    auto w = takeWrites();
    EXPECT_EQ(noteOns(w), (Notes{{2, 59}, {1, 65}, {0, 68}}));
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[1].tick, w[0].tick + 1);
    EXPECT_EQ(w[2].tick, w[0].tick + 2);
}

// Keys let go before the analysis window ends, as in fast repeated notes and trills: each press
// still sounds, and each ends.
TEST_F(AllocationTest, AKeyReleasedBeforeItsAnalysisStillSoundsAndEnds)
{
    struct Case
    {
        const char* what;
        double analysisTime;
        int period;  // ms from one press to the next
        int keyDown; // ms each key is held
        std::vector<int> notes;
        int presses;
    };
    // Each key is let go before its window ends, for example after 20 of 25 ms. In the third case
    // a new press comes every 50 ms, so a window of 100 ms sees more than one press.
    const Case cases[] = {
        {"15 repeated notes a second", 25.0, 67, 20, {60}, 30},
        {"a fast trill", 25.0, 40, 15, {60, 62}, 30},
        {"a trill inside a long window", 100.0, 50, 40, {60, 62}, 20},
        {"a press of one millisecond", 25.0, 60, 1, {72}, 5},
    };

    voicesOnRows(3);
    for (const auto& c : cases)
    {
        // The same engine serves all the cases, so each must end with nothing pending. PortState
        // is new for each case and follows the writes in the order they left.
        settings.setWaitTime(c.analysisTime);
        PortState ports;
        int sounded = 0;
        for (int press = 0; press < c.presses; ++press)
        {
            noteOn(c.notes[(size_t)press % c.notes.size()]);
            tick(c.keyDown);
            noteOff(c.notes[(size_t)press % c.notes.size()]);
            tick(c.period - c.keyDown);
            auto w = takeWrites();
            sounded += (int)noteOns(w).size();
            ports.apply(w);
        }
        // 300 ticks outlast the longest window, 100, so the last presses have sounded and ended
        // before the totals are compared.
        tick(300);
        drain();
        auto w = takeWrites();
        sounded += (int)noteOns(w).size();
        ports.apply(w);

        EXPECT_EQ(sounded, c.presses) << c.what;
        // gtest evaluates the streamed text only when the check fails, so front() is not reached
        // while nothing is sounding.
        EXPECT_TRUE(ports.sounding.empty()) << c.what << ": " << ports.hanging().front();
        EXPECT_EQ(ports.unmatchedNoteOffs, 0) << c.what;
    }
}

TEST_F(AllocationTest, AChordKeepsItsVoicingWhenOneOfItsKeysIsLetGoBeforeTheAnalysis)
{
    voicesOnRows(3);
    noteOn(60);
    tick(2);
    noteOn(64);
    tick(2);
    noteOn(67);
    tick(6);
    // This is tick 10 (2 + 2 + 6), well inside the window. The remaining 15 ticks reach its end at
    // 25, where 64 must still take the middle voice; were it dropped, 60 and 67 would be voiced as
    // two notes.
    noteOff(64);
    tick(15);

    auto w = takeWrites();
    EXPECT_EQ(noteOns(w), (Notes{{2, 60}, {1, 64}, {0, 67}})) << "the voicing of the chord held";
    for (auto& x : w)
        EXPECT_EQ(x.tick, 25);

    tick(30);
    PortState ports;
    ports.apply(w);
    ports.apply(takeWrites());
    EXPECT_FALSE(ports.isSounding(1, 1, 64)) << "the key let go ends right after";
    EXPECT_TRUE(ports.isSounding(2, 1, 60));
    EXPECT_TRUE(ports.isSounding(0, 1, 67));
}

TEST_F(AllocationTest, OneVoicePlaysTheNearestWaitingKeyWhenTheSoundingOneIsReleased)
{
    // One voice on two ports: each note it plays leaves twice, which is why four writes are
    // expected for a single change of note below.
    route(0, {0, 1});
    noteOn(60);
    noteOn(57);
    noteOn(63);
    tick(2);
    EXPECT_EQ(noteOns(takeWrites()), (Notes{{0, 60}, {1, 60}}));

    // 57 and 63 are both 3 away from 60, and the higher one wins. Its note-ons leave before the
    // note-offs of 60, so the notes overlap; releasing 63 then brings in 57, the one key still
    // held.
    noteOff(60);
    tick(60);
    auto w = takeWrites();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_TRUE(w[0].isNoteOn() && w[0].data1() == 63 && w[0].port == 0) << "the follower leaves at once";
    EXPECT_TRUE(w[3].isNoteOff() && w[3].data1() == 60);

    noteOff(63);
    tick(60);
    EXPECT_EQ(noteOns(takeWrites()), (Notes{{0, 57}, {1, 57}}));
}

TEST_F(AllocationTest, OneVoicePrefersTheHigherNoteOnATie)
{
    route(0, {0});
    noteOn(60);
    noteOn(58);
    noteOn(62);
    // No tick has passed since the first key, yet 60 still leaves first and its follower second.
    noteOff(60);
    tick(2);
    auto ons = noteOns(takeWrites());
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_EQ(ons[1].second, 62);
}

TEST_F(AllocationTest, SplitBoundariesDifferBetweenOneAndSeveralVoices)
{
    struct Case
    {
        int voices;
        bool low;
        bool mel;
        int note;
        int port; // 10 Low, 20 Mel, 0 voice 1 (one voice), 2 the lowest of three voices
    };
    // With three voices the boundary notes 36 and 84 belong to the splits; with one voice they
    // stay with it, and the splits begin at 35 and 85. A split that is off leaves its range to the
    // voices.
    const Case cases[] = {
        {3, true, true, 35, 10}, {3, true, true, 36, 10}, {3, true, true, 37, 2},   {3, true, true, 83, 2},
        {3, true, true, 84, 20}, {3, true, true, 90, 20}, {3, false, false, 30, 2}, {3, false, false, 90, 2},
        {1, true, true, 35, 10}, {1, true, true, 36, 0},  {1, true, true, 84, 0},   {1, true, true, 85, 20},
        {1, false, true, 30, 0}, {1, true, false, 90, 0},
    };

    for (const auto& c : cases)
    {
        // A new engine for each case keeps remembered notes of one case from steering the next, so
        // a lone note takes the lowest voice, port 2.
        EngineFixture engine;
        for (int v = 0; v < 3; ++v)
            engine.route(v, {v});
        engine.route(RoutingModel::lowVoiceIndex, {10});
        engine.route(RoutingModel::melVoiceIndex, {20});
        engine.matrix.setLowerSplitActive(c.low);
        engine.matrix.setUpperSplitActive(c.mel);
        engine.setVoices(c.voices);

        engine.noteOn(c.note);
        engine.tick(30);
        EXPECT_EQ(EngineFixture::noteOns(engine.takeWrites()), (Notes{{c.port, c.note}}))
            << c.voices << " voices, note " << c.note << ", low " << c.low << ", mel " << c.mel;
    }
}

TEST_F(AllocationTest, ControllersReachEveryActiveVoiceThenTheActiveSplits)
{
    struct Case
    {
        int voices;
        bool low;
        bool mel;
        std::vector<int> ports;
    };
    const Case cases[] = {
        {4, true, true, {0, 1, 2, 3, 10, 20}},
        {4, false, true, {0, 1, 2, 3, 20}},
        {1, true, true, {0, 10, 20}},
        {1, false, false, {0}},
    };

    for (const auto& c : cases)
    {
        EngineFixture engine;
        // Five voices are routed but at most four are active, so port 4 would show up in the lists
        // if an inactive voice were served.
        for (int v = 0; v < 5; ++v)
            engine.route(v, {v});
        engine.route(RoutingModel::lowVoiceIndex, {10});
        engine.route(RoutingModel::melVoiceIndex, {20});
        engine.matrix.setLowerSplitActive(c.low);
        engine.matrix.setUpperSplitActive(c.mel);
        engine.setVoices(c.voices);

        engine.play(juce::MidiMessage::controllerEvent(1, 1, 99));
        engine.play(juce::MidiMessage::pitchWheel(1, 1000));
        engine.tick();
        std::vector<int> controllerPorts, bendPorts;
        // Anything that is not a controller lands in bendPorts, so a stray message would also
        // break the comparison. The lists keep the order of the writes, which is checked too.
        for (auto& w : engine.takeWrites())
            (w.status() == 0xb0 ? controllerPorts : bendPorts).push_back(w.port);
        EXPECT_EQ(controllerPorts, c.ports) << c.voices << " voices";
        EXPECT_EQ(bendPorts, c.ports) << c.voices << " voices";
    }
}

TEST_F(AllocationTest, PolyphonicAftertouchAndProgramChangeReachNoOutput)
{
    for (int voices : {1, 3})
    {
        EngineFixture engine;
        for (int v = 0; v < 3; ++v)
            engine.route(v, {v});
        engine.setVoices(voices);
        engine.play(juce::MidiMessage::aftertouchChange(1, 60, 50));
        engine.play(juce::MidiMessage::programChange(1, 5));
        engine.tick(30);
        EXPECT_TRUE(engine.takeWrites().empty()) << voices << " voices";
    }
}

TEST_F(AllocationTest, AResetReleasesNoteZeroLikeAnyOther)
{
    voicesOnRows(2);
    // 0 is a valid note number. If it were taken for "no note", the reset would leave it hanging
    // on port 1.
    noteOn(0);
    tick(30);
    ASSERT_EQ(noteOns(takeWrites()), (Notes{{1, 0}}));

    processor->getPolySplitter().getPolyObject().reset();
    tick(30);
    EXPECT_EQ(noteOffsWithVelocity(takeWrites(), 89), (Notes{{1, 0}}));
}

TEST_F(AllocationTest, WithNoVoicesNothingInTheRangeSounds)
{
    route(0, {0});
    setVoices(0);
    EXPECT_EQ(processor->getAllocatorMode(), 1);

    // 60 lies between the splits, so no voice is left to play it, and the log shows the same line
    // as for a key added to a full chord.
    noteOn(60);
    const auto out = silently([this] { tick(30); });
    EXPECT_NE(out.find("Num Notes Playing == Num Voices == do nothing"), std::string::npos);
    EXPECT_TRUE(takeWrites().empty());
}
