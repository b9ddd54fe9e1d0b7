/*
 * Plays keys, pedals and resets into a simulated engine tick by tick and then judges the writes
 * that reached the ports. The helper type adds shortcuts for routing, switching and letting time
 * run out, and the fixture inherits it so that a test body can call them directly. Tests with a
 * table of cases build a separate engine per case, so that held notes and routing from one case
 * can't leak into the next. Their usual path is set-up, note-on, some ticks, an edit while the key
 * is down, note-off, and a settling run before anything is counted. The settling matters because
 * note-offs may still be waiting in a countdown, and a count taken too early would call them
 * missing.
 */
#include "PortStage.h"

#include <functional>

// Playing as a musician does: edits, resets and repeated keys while notes sound. Every note-on
// must get its note-off on the same port, channel and note, and nothing may play by itself.

namespace
{
// Serves both as a base of the fixture and as a local object. The case tables depend on the second
// use: their functions take a Stage& and act on whichever engine the loop has just made.
struct Stage : PortStage
{
    /** Lets every countdown and queued message run out. */
    void settle()
    {
        // The ticks come first, so that a countdown can still put its message in the queue before
        // the drain. The closing run adds no time.
        run(600);
        drain();
        run(0);
    }

    /** Ports that received any note message. */
    std::set<int> notePorts() const
    {
        // A set, so a port that got many notes counts once and the result can be compared with an
        // expected set directly. Controllers are left out: a port that received nothing but pedal
        // messages is not in it.
        std::set<int> result;
        for (auto& w : all)
            if (w.isNoteOn() || w.isNoteOff())
                result.insert(w.port);
        return result;
    }

    // Gives each of the first n voices a row of its own. With n = 3, voice 0 plays on row 0, voice
    // 1 on row 1 and voice 2 on row 2, so the port of a note tells which voice played it, as long
    // as no test moves a row to another port.
    void voicesOnRows(int n)
    {
        for (int v = 0; v < n; ++v)
            route(v, {v});
        setVoices(n);
    }

    // The switch and the reset belong together: the reset is what ends the notes and pedals still
    // down from the mode being left.
    void switchBypass(bool on)
    {
        switches.setBypass(on);
        processor->resetEngine();
    }

    // Keeps what the engine prints while f runs out of the test's output and returns it.
    // GoogleTest allows one stdout capture at a time, so f must not start another.
    std::string quietly(const std::function<void()>& f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};

// Being a Stage itself, the fixture has an engine ready for a test that needs just one. Tests that
// build a local Stage leave this one idle.
struct HygieneTest : testing::Test, Stage
{
};

// Makes a failed expectation readable: a new line per write with its tick, its port and its bytes
// in hex without leading zeros. A note-on for key 60 at velocity 100 on port 0 reads "tick 3 port
// 0: 90 3c 64" if it left on tick 3.
std::string describe(const std::vector<PortWrite>& writes)
{
    std::string text;
    for (auto& w : writes)
    {
        text += "\n  tick " + std::to_string(w.tick) + " port " + std::to_string(w.port) + ":";
        for (auto b : w.bytes)
            text += " " + juce::String::toHexString((int)b).toStdString();
    }
    return text;
}
} // namespace

// More keys are held than there are voices when one is released. In the first case 67 and 72 take
// the two voices, 55 and 60 are added, and 72 goes up. The answer has to be the note-off of 72
// alone: a note-on for a waiting key, at once or in the 750 ticks after, would be a note the
// player did not strike.
TEST_F(HygieneTest, AHeldChordThatCannotBeRevoicedInPitchOrderStaysQuiet)
{
    struct Case
    {
        int voices;
        std::vector<int> held;
        // Struck 30 ticks after the held keys, when these already number as many as the voices.
        std::vector<int> added;
        // The highest of the held keys in both cases.
        int released;
    };
    const Case cases[] = {
        {2, {67, 72}, {55, 60}, 72},
        {3, {60, 64, 67}, {48, 52}, 67},
    };

    for (const auto& c : cases)
    {
        Stage engine;
        engine.voicesOnRows(c.voices);
        engine.quietly(
            [&]
            {
                for (int n : c.held)
                    engine.noteOn(n);
                engine.run(30);
                for (int n : c.added)
                    engine.noteOn(n);
                engine.run(30);
            });

        engine.noteOff(c.released);
        std::vector<PortWrite> answer, later;
        engine.quietly(
            [&]
            {
                answer = engine.run(200);
                later = engine.run(750);
            });

        // An assertion that stops the test, since the next line reads answer[0] and an empty
        // answer has no such element.
        ASSERT_EQ(answer.size(), 1u) << c.voices << " voices:" << describe(answer);
        EXPECT_TRUE(answer[0].isNoteOff() && answer[0].data1() == c.released);
        EXPECT_TRUE(later.empty()) << c.voices << " voices, keys held still:" << describe(later);
    }
}

// With random delays on the notes, a note-off could overtake its own note-on, or a delay kept from
// before the routing edit could be applied to a later note. Either would show up as an unmatched
// note-off or a note left hanging.
TEST_F(HygieneTest, HumanizedNoteOffsFollowTheirOwnNoteOnsAfterARoutingEdit)
{
    route(0, {0, 1});
    settings.setNoteTiming(1.0);
    // A fixed seed repeats the same delays on every run, so a failure can be reproduced.
    processor->getMonoSplitter().getSender().setSeed(8);

    // The edit: the first row leaves the voice while 60 sounds and comes back after.
    noteOn(60);
    run(10);
    matrix.setRouted(0, 0, false);
    // Row 0 is out of the voice at this moment, but its port has had the note-on and is still owed
    // the note-off.
    noteOff(60);
    run(10);
    matrix.setRouted(0, 0, true);

    // Two hundred strokes draw many different delays, which gives a rare wrong order a chance to
    // appear. Strokes and pauses last 40 ticks each.
    for (int i = 0; i < 200; ++i)
    {
        noteOn(60);
        run(40);
        noteOff(60);
        run(40);
    }
    settle();

    EXPECT_TRUE(ports.hanging().empty()) << testing::PrintToString(ports.hanging());
    EXPECT_EQ(ports.unmatchedNoteOffs, 0);

    processor->resetEngine();
    EXPECT_EQ(processor->getMonoSplitter().getSender().getNumNoteDelays(), 0)
        << "a reset leaves no humanizer record behind";
}

// The rule under test is that a release follows the record of its note-on and not the present
// routing. Where row 0 moves from port 0 to port 6 while 60 sounds, the note-off belongs to port
// 0, and port 6 must receive no note message at all.
TEST_F(HygieneTest, ANoteOffGoesWhereItsNoteOnWentWhateverTheRoutingIsNow)
{
    struct Case
    {
        const char* edit;
        int voices;
        int note;
        // Runs before the key is struck, and change runs while it is held, 30 ticks later.
        std::function<void(Stage&)> setUp;
        std::function<void(Stage&)> change;
        // The complete set of ports that may see a note message. It is compared for equality, so a
        // note-off sent to one port too many fails as surely as one that is missing.
        std::vector<int> expectedPorts;
    };
    const Case cases[] = {
        {"voice bit off, one voice",
         1,
         60,
         [](Stage& e) { e.route(0, {0}); },
         [](Stage& e) { e.matrix.setRouted(0, 0, false); },
         {0}},
        {"voice bit off, two voices",
         2,
         60,
         [](Stage& e) { e.voicesOnRows(2); },
         [](Stage& e) { e.matrix.setRouted(1, 1, false); },
         {1}},
        {"Low button off",
         1,
         30,
         [](Stage& e)
         {
             // Key 30 falls in the lower split, so it sounds on row 10 and leaves row 0 silent.
             e.matrix.setLowerSplitActive(true);
             e.route(RoutingModel::lowVoiceIndex, {10});
         },
         [](Stage& e) { e.matrix.setRouted(10, RoutingModel::lowVoiceIndex, false); },
         {10}},
        {"Mel button off, three voices",
         3,
         90,
         [](Stage& e)
         {
             // Voices 0 to 2 have rows 0 to 2, but key 90 lies in the upper split. Expecting port
             // 20 alone also proves that the three voices stayed out of it.
             e.voicesOnRows(3);
             e.matrix.setUpperSplitActive(true);
             e.route(RoutingModel::melVoiceIndex, {20});
         },
         [](Stage& e) { e.matrix.setRouted(20, RoutingModel::melVoiceIndex, false); },
         {20}},
        {"port changed",
         1,
         60,
         [](Stage& e) { e.route(0, {0}); },
         [](Stage& e) { e.matrix.setPort(0, 6); },
         {0}},
        {"port of a humanized row changed",
         1,
         60,
         [](Stage& e)
         {
             e.route(0, {0, 1});
             e.settings.setNoteTiming(1.0);
         },
         [](Stage& e)
         {
             // The extra 300 ticks give the delayed note-ons time to leave, so that row 1 has
             // sounded on port 1 before it moves to port 9.
             e.run(300);
             e.matrix.setPort(1, 9);
         },
         {0, 1}},
        {"row switched on", 1, 60, [](Stage& e) { e.route(0, {0}); }, [](Stage& e) { e.route(0, {3}); }, {0}},
    };

    for (const auto& c : cases)
    {
        Stage engine;
        c.setUp(engine);
        if (c.voices != 1)
            engine.setVoices(c.voices);
        engine.noteOn(c.note);
        engine.run(30);
        c.change(engine);
        engine.noteOff(c.note);
        engine.settle();

        EXPECT_EQ(engine.notePorts(), std::set<int>(c.expectedPorts.begin(), c.expectedPorts.end()))
            << c.edit;
        EXPECT_TRUE(engine.ports.hanging().empty())
            << c.edit << ": " << testing::PrintToString(engine.ports.hanging());
        EXPECT_EQ(engine.ports.unmatchedNoteOffs, 0) << c.edit << ": a stray note-off";
    }
}

// The third argument is the channel: key 30 is held on channels 1 and 2 at once, while the Low row
// plays both on channel 1. The two keys therefore share one sounding note, which may end at the
// second release and not at the first.
TEST_F(HygieneTest, ASplitNoteHeldFromTwoInputsEndsOnlyWhenBothRelease)
{
    for (int voices : {1, 3})
    {
        Stage engine;
        engine.voicesOnRows(voices);
        engine.matrix.setLowerSplitActive(true);
        engine.route(RoutingModel::lowVoiceIndex, {10});

        engine.noteOn(30, 100, 1);
        engine.noteOn(30, 100, 2);
        engine.run(30);
        engine.noteOff(30, 1);
        engine.run(60);
        EXPECT_TRUE(engine.ports.isSounding(10, 1, 30)) << voices << " voices: one key still holds it";
        engine.noteOff(30, 2);
        engine.settle();

        EXPECT_TRUE(engine.ports.hanging().empty())
            << voices << " voices: " << testing::PrintToString(engine.ports.hanging());
    }
}

// Here both strokes are the same message on channel 1, and just the second argument of play, the
// input, tells the keyboards apart. Counting held keys by channel and note alone could not do
// this.
TEST_F(HygieneTest, TwoKeyboardsOnOneChannelHoldAKeyTogether)
{
    for (bool bypassed : {false, true})
    {
        Stage engine;
        engine.matrix.setLowerSplitActive(true);
        engine.route(RoutingModel::lowVoiceIndex, {10});
        if (bypassed)
            engine.switchBypass(true);
        engine.run(1);
        // The split row's port in normal play. In bypass a note goes to all 32 ports and port 0
        // stands for them.
        const int port = bypassed ? 0 : 10;

        engine.play(juce::MidiMessage::noteOn(1, 30, (juce::uint8)100), 1);
        engine.play(juce::MidiMessage::noteOn(1, 30, (juce::uint8)100), 2);
        engine.run(5);
        engine.play(juce::MidiMessage::noteOff(1, 30), 1);
        engine.run(60);
        EXPECT_TRUE(engine.ports.isSounding(port, 1, 30))
            << "bypass " << bypassed << ": the other still holds it";
        engine.play(juce::MidiMessage::noteOff(1, 30), 2);
        engine.settle();
        EXPECT_TRUE(engine.ports.hanging().empty()) << "bypass " << bypassed;
    }
}

TEST_F(HygieneTest, TheReleaseOfAKeyThatNeverSoundedEndsNothing)
{
    // Struck while power was off, or sounding when a reset ended it: its note-off must not end
    // the same key struck since on another keyboard.
    switches.setPower(false);
    play(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 1);
    switches.setPower(true);
    play(juce::MidiMessage::noteOn(1, 62, (juce::uint8)100), 1);
    // The reset inside this call ends 62, so the first keyboard now has two keys down that sound
    // nothing: 60 was struck without power and 62 was cut off.
    switchBypass(true);
    run(1);

    play(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 2);
    play(juce::MidiMessage::noteOn(1, 62, (juce::uint8)100), 2);
    run(5);
    play(juce::MidiMessage::noteOff(1, 60), 1);
    play(juce::MidiMessage::noteOff(1, 62), 1);
    run(60);
    // Bypass is on, so the second keyboard's two keys sound on all 32 ports, and every one must
    // still hold both after the first keyboard lets go.
    for (int port = 0; port < 32; ++port)
    {
        EXPECT_TRUE(ports.isSounding(port, 1, 60)) << "port " << port;
        EXPECT_TRUE(ports.isSounding(port, 1, 62)) << "port " << port;
    }
}

// Bypass keeps the channel a note came in on. A reset that released notes on channel 1 alone would
// leave this one sounding on channel 5.
TEST_F(HygieneTest, AResetReleasesEveryChannelItSentOn)
{
    switchBypass(true);
    run(1);
    noteOn(60, 100, 5);
    run(5);

    switchBypass(false);
    auto w = run(2);
    EXPECT_TRUE(ports.hanging().empty()) << testing::PrintToString(ports.hanging());
    int released = 0;
    // 0x84 is the note-off status 0x80 plus channel 5 counted from zero. Comparing the whole
    // message, velocity 127 included, leaves other messages of the reset out of the count.
    for (auto& x : w)
        released += x.bytes == std::vector<juce::uint8>{0x84, 60, 127} ? 1 : 0;
    EXPECT_EQ(released, 32) << "a note-off on channel 5 for every port";
}

TEST_F(HygieneTest, ThePedalIsLiftedWhereverItWentDown)
{
    struct Case
    {
        const char* what;
        std::function<void(Stage&)> setUp;
        std::function<void(Stage&)> change;
        // False where the change resets the engine, which must then lift the pedal by itself. True
        // where the player lifts it afterwards, and that message has to reach rows the voices or
        // the split no longer use.
        bool pedalUpPlayed;
    };
    const Case cases[] = {
        {"a bypass round trip", [](Stage& e) { e.switchBypass(true); },
         [](Stage& e) { e.switchBypass(false); }, false},
        {"a reset with the pedal down", [](Stage& e) { e.route(0, {0}); },
         [](Stage& e) { e.processor->resetEngine(); }, false},
        {"lowering the voice count", [](Stage& e) { e.voicesOnRows(3); }, [](Stage& e) { e.setVoices(2); },
         true},
        {"switching Low off",
         [](Stage& e)
         {
             e.route(0, {0});
             e.route(RoutingModel::lowVoiceIndex, {10});
             e.matrix.setLowerSplitActive(true);
         },
         [](Stage& e) { e.matrix.setLowerSplitActive(false); }, true},
    };

    for (const auto& c : cases)
    {
        Stage engine;
        c.setUp(engine);
        engine.run(1);
        engine.play(juce::MidiMessage::controllerEvent(1, 64, 127));
        engine.run(1);
        // Without a pedal that really went down, the check for none left down would pass and prove
        // nothing.
        ASSERT_FALSE(engine.ports.pedalsDown.empty()) << c.what;

        c.change(engine);
        if (c.pedalUpPlayed)
            engine.play(juce::MidiMessage::controllerEvent(1, 64, 0));
        auto w = engine.run(2);

        EXPECT_TRUE(engine.ports.pedalsDown.empty())
            << c.what << ": " << engine.ports.pedalsDown.size() << " pedals still down";

        // On a reset the pedal comes up before the ports are told to end every note.
        std::map<int, int> lastPedalUp, firstAllOff;
        // Positions in the list are compared and not ticks, because messages that leave on the
        // same tick still have an order.
        for (size_t i = 0; i < w.size(); ++i)
        {
            // Overwriting keeps the last pedal-up of a port, while the count check below keeps its
            // first All Notes Off (controller 123). If the last of the one precedes the first of
            // the other, they all do.
            if (w[i].status() == 0xb0 && w[i].data1() == 64 && w[i].data2() == 0)
                lastPedalUp[w[i].port] = (int)i;
            if (w[i].status() == 0xb0 && w[i].data1() == 123 && firstAllOff.count(w[i].port) == 0)
                firstAllOff[w[i].port] = (int)i;
        }
        for (auto& [port, at] : lastPedalUp)
        {
            // Ports that got no All Notes Off have no order to check.
            if (firstAllOff.count(port) > 0)
            {
                EXPECT_LT(at, firstAllOff[port]) << c.what << ", port " << port;
            }
        }
    }
}

// The wait time of 25 holds the note-off back, and the key is struck again 15 ticks after its
// release. The old note-off must leave before the new note-on: sent after it, it would silence the
// key the player is holding.
TEST_F(HygieneTest, AKeyStruckAgainBeforeItsNoteOffLeftKeepsSounding)
{
    struct Case
    {
        const char* mode;
        std::function<void(Stage&)> setUp;
    };
    const Case cases[] = {
        {"one voice", [](Stage& e) { e.route(0, {0}); }},
        {"two voices", [](Stage& e) { e.voicesOnRows(2); }},
        {"bypass", [](Stage& e) { e.switchBypass(true); }},
    };

    for (const auto& c : cases)
    {
        Stage engine;
        engine.settings.setWaitTime(25.0);
        c.setUp(engine);
        engine.noteOn(60);
        engine.run(40);
        engine.noteOff(60);
        engine.run(15);
        engine.noteOn(60);
        engine.run(100);

        // The new note-on is the last word on every port, and the old note sounds no more.
        ASSERT_FALSE(engine.notePorts().empty()) << c.mode;
        for (int port : engine.notePorts())
        {
            // Not null after the loop, since notePorts lists just the ports that have a note
            // message in this same record.
            const PortWrite* last = nullptr;
            for (auto& w : engine.all)
                if (w.port == port && (w.isNoteOn() || w.isNoteOff()))
                    last = &w;
            EXPECT_TRUE(last->isNoteOn()) << c.mode << ", port " << port;
            // One and not two: the first stroke has been ended, so the release below is enough to
            // silence the port.
            EXPECT_EQ(engine.ports.sounding[std::make_tuple(port, 1, 60)], 1) << c.mode << ", port " << port;
        }
        EXPECT_EQ(engine.ports.unmatchedNoteOffs, 0) << c.mode;

        engine.noteOff(60);
        engine.settle();
        EXPECT_TRUE(engine.ports.hanging().empty()) << c.mode;
    }
}

// No tick passes between the key and the switch, so the note-on is still queued when the reset
// comes. If the reset released just the notes already sent, this one would leave afterwards and
// sound on with nothing to end it.
TEST_F(HygieneTest, ASwitchRightAfterANoteOnWasQueuedStillEndsIt)
{
    struct Case
    {
        const char* what;
        std::function<void(Stage&)> switchOff;
    };
    const Case cases[] = {
        {"bypass off", [](Stage& e) { e.switchBypass(false); }},
        {"power off",
         [](Stage& e)
         {
             e.switches.setPower(false);
             e.processor->resetEngine();
         }},
    };

    for (const auto& c : cases)
    {
        Stage engine;
        engine.switchBypass(true);
        engine.run(1);
        engine.noteOn(60);
        c.switchOff(engine); // within the same tick: the note-on has not left yet
        engine.settle();
        EXPECT_TRUE(engine.ports.hanging().empty())
            << c.what << ": " << engine.ports.hanging().size() << " notes left sounding";
    }
}

// The single note-off has to account for both strokes. An engine that counted two keys held would
// wait for a second release that never comes.
TEST_F(HygieneTest, AKeyStruckAgainWithoutItsNoteOffEndsAtItsOneNoteOff)
{
    // 90 3C 40, 90 3C 41, 80 3C 00 from one input: the note-off of the first stroke was lost.
    struct Case
    {
        const char* mode;
        std::function<void(Stage&)> setUp;
    };
    const Case cases[] = {
        {"one voice", [](Stage& e) { e.route(0, {0}); }},
        {"three voices", [](Stage& e) { e.voicesOnRows(3); }},
        {"Low split",
         [](Stage& e)
         {
             e.route(0, {0});
             e.route(RoutingModel::lowVoiceIndex, {10});
             e.matrix.setLowerSplitActive(true);
             // Both keys of this test, 60 and later 64, lie below 70 and so belong to the Low
             // split.
             e.matrix.setPolyRange(70, 84);
         }},
        {"bypass", [](Stage& e) { e.switchBypass(true); }},
    };

    for (const auto& c : cases)
    {
        Stage engine;
        c.setUp(engine);
        engine.run(1);
        // Key 60 with velocities 64 and 65, then its release. The three go in with no ticks
        // between them.
        const juce::uint8 packets[][3] = {{0x90, 0x3c, 0x40}, {0x90, 0x3c, 0x41}, {0x80, 0x3c, 0x00}};
        for (auto& bytes : packets)
            engine.play(juce::MidiMessage(bytes, 3));
        engine.settle();
        EXPECT_TRUE(engine.ports.hanging().empty())
            << c.mode << ": " << testing::PrintToString(engine.ports.hanging());

        // A leftover of the lost note-off could also keep the engine from playing on, so another
        // key must sound and end normally.
        engine.noteOn(64);
        engine.run(40);
        EXPECT_FALSE(engine.ports.sounding.empty()) << c.mode << ": the next key plays";
        engine.noteOff(64);
        engine.settle();
        EXPECT_TRUE(engine.ports.hanging().empty()) << c.mode;
    }
}
