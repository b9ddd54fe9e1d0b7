/*
 * Checks the arrangement of voices, rows, ports and plug-ins in two settings. The ArrangementTest
 * cases use a bare Arrangement on a queue that moves only when the test steps it, with a recorder
 * that turns notifications into text, so their exact order can be compared. The StateTest cases
 * run through StateFixture: notes go in with play, time passes with tick, and takeWrites hands
 * over what reached the ports. The last case reads the XML form alone, without an engine. Both
 * take and takeWrites empty what they return, so each check covers just what happened since the
 * one before.
 */
#include "StateFixture.h"
#include "engine/OnLoadProcessor.h"
#include "engine/RepeaterProcessor.h"
#include "engine/TransposerProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
/** Writes down every notification, in order, as a short text. */
struct Recorder : Arrangement::Listener
{
    std::vector<juce::String> heard;
    // Runs inside the notification, after it is recorded, so a test can change the listener list
    // in the middle of a round.
    std::function<void()> whenChanged;

    void voicesChanged(int n) override { heard.push_back("voices " + juce::String(n)); }
    void routingChanged(int row, int voice) override
    {
        heard.push_back("routing " + juce::String(row) + " " + juce::String(voice));
    }
    void splitSwitched(int column) override { heard.push_back("split " + juce::String(column)); }
    void polyRangeChanged() override { heard.push_back("range"); }
    void portChanged(int row) override { heard.push_back("port " + juce::String(row)); }
    void nameChanged(int row) override { heard.push_back("name " + juce::String(row)); }
    void pluginChanged(int row, int slot) override
    {
        heard.push_back("plugin " + juce::String(row) + " " + juce::String(slot));
    }
    void arrangementChanged() override
    {
        heard.push_back("changed");
        if (whenChanged)
            whenChanged();
    }

    std::vector<juce::String> take() { return std::exchange(heard, {}); }
};

struct ArrangementTest : testing::Test
{
    // The queue comes before the arrangement, which is built on it, so it is also destroyed after
    // it. Stepped by the caller, it stays still until a test calls hiResTimerCallback.
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    Arrangement arrangement{queue};
    Recorder recorder;

    ArrangementTest() { arrangement.addListener(&recorder); }
    // The recorder is declared last and therefore destroyed first, so it has to leave the list
    // here, while both still exist.
    ~ArrangementTest() override { arrangement.removeListener(&recorder); }

    static std::vector<int> rowsOf(const VoiceOutputs& o)
    {
        return {o.rows.begin(), o.rows.begin() + o.size};
    }
    static std::vector<int> portsOf(const VoiceOutputs& o)
    {
        return {o.ports.begin(), o.ports.begin() + o.size};
    }
};

using Heard = std::vector<juce::String>;
} // namespace

TEST_F(ArrangementTest, StartsWithOneVoiceDefaultPortsAndNamesAndNoPlugins)
{
    EXPECT_EQ(arrangement.getNumVoices(), 1);
    EXPECT_EQ(arrangement.getPolyRange(), std::make_pair(36, 84));
    EXPECT_FALSE(arrangement.isLowerSplitActive());
    EXPECT_FALSE(arrangement.isUpperSplitActive());
    for (int r = 0; r < 32; ++r)
    {
        // Ports are numbered from 1 and rows from 0, so row 0 starts on port 1 and row 31 on port
        // 32.
        EXPECT_EQ(arrangement.getPort(r), r + 1);
        EXPECT_EQ(arrangement.getName(r), "Name");
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(arrangement.getPlugin(r, s), nullptr);
    }
}

TEST_F(ArrangementTest, EachOperationChangesTheModelTheEngineReadsAndTellsWhatChanged)
{
    auto& routing = arrangement.getRoutingModel();
    struct Step
    {
        const char* what;
        std::function<void()> operation;
        Heard expected;
        // Asks the routing model or the plug-in chains that the engine reads, or simply returns
        // true where the step changes nothing there.
        std::function<bool()> engineSees;
    };
    // The steps run in this order on one arrangement and build on each other: the unchanged ones
    // repeat the call before them, and "removed" needs the plug-in added two steps earlier.
    // Setting the same voice count is still announced, while repeating a route or a split stays
    // silent. Port 33 lies past the last port, 32, and is stored as 0, no port.
    const Step steps[] = {
        {"voices",
         [&] { arrangement.setNumVoices(3); },
         {"voices 3", "changed"},
         [&] { return routing.getNumVoices() == 3; }},
        {"the same count",
         [&] { arrangement.setNumVoices(3); },
         {"voices 3", "changed"},
         [&] { return routing.getNumVoices() == 3; }},
        {"routing",
         [&] { arrangement.setRouted(2, 1, true); },
         {"routing 2 1"},
         [&] { return routing.isRouted(2, 1); }},
        {"routing unchanged", [&] { arrangement.setRouted(2, 1, true); }, {}, [] { return true; }},
        {"Mel column",
         [&] { arrangement.setRouted(5, Arrangement::melVoiceIndex, true); },
         {"routing 5 8"},
         [&] { return routing.isRouted(5, RoutingModel::melVoiceIndex); }},
        {"Low split",
         [&] { arrangement.setLowerSplitActive(true); },
         {"split 0", "changed"},
         [&] { return routing.isLowerSplitActive(); }},
        {"Low split unchanged", [&] { arrangement.setLowerSplitActive(true); }, {}, [] { return true; }},
        {"Mel split",
         [&] { arrangement.setUpperSplitActive(true); },
         {"split 1", "changed"},
         [&] { return routing.isUpperSplitActive(); }},
        {"poly range",
         [&] { arrangement.setPolyRange(40, 70); },
         {"range"},
         [&] { return routing.getPolyRange() == std::make_pair(40, 70); }},
        {"port", [&] { arrangement.setPort(4, 9); }, {"port 4"}, [&] { return routing.getPort(4) == 9; }},
        {"no port", [&] { arrangement.setPort(4, 33); }, {"port 4"}, [&] { return routing.getPort(4) == 0; }},
        {"name",
         [&] { arrangement.setName(4, "Horns & \"Tubas\""); },
         {"name 4"},
         [&] { return arrangement.getName(4) == "Horns & \"Tubas\""; }},
        {"plug-in",
         [&] { arrangement.addPlugin(7, 2, "Transpose"); },
         {"plugin 7 2"},
         [&] { return arrangement.getPluginChains().get(7, 2) == arrangement.getPlugin(7, 2); }},
        {"unknown type",
         [&] { arrangement.addPlugin(7, 1, "Flanger"); },
         {},
         [&] { return arrangement.getPluginChains().get(7, 1) == nullptr; }},
        {"removed",
         [&] { arrangement.removePlugin(7, 2); },
         {"plugin 7 2"},
         [&] { return arrangement.getPluginChains().get(7, 2) == nullptr; }},
        {"a change made by the user",
         [&] { arrangement.announceChange(); },
         {"changed"},
         [] { return true; }},
    };
    for (auto& step : steps)
    {
        step.operation();
        EXPECT_EQ(recorder.take(), step.expected) << step.what;
        EXPECT_TRUE(step.engineSees()) << step.what;
    }
}

TEST_F(ArrangementTest, OutputsForAVoiceListItsRowsAndTheirPortsInRowOrder)
{
    arrangement.setNumVoices(3);
    for (int v = 0; v < 3; ++v)
        arrangement.setRouted(v, v, true);
    auto outputs = arrangement.getOutputsForVoice(1);
    EXPECT_EQ(portsOf(outputs), std::vector<int>{2});
    EXPECT_EQ(rowsOf(outputs), std::vector<int>{1});

    // Rows 4 and 9 join row 0 on voice 0 and share port 5. The port is listed once for each row,
    // not merged, so entry i of ports belongs to entry i of rows.
    arrangement.setRouted(4, 0, true);
    arrangement.setRouted(9, 0, true);
    arrangement.setPort(4, 5);
    arrangement.setPort(9, 5);
    outputs = arrangement.getOutputsForVoice(0);
    EXPECT_EQ(portsOf(outputs), (std::vector<int>{1, 5, 5}));
    EXPECT_EQ(rowsOf(outputs), (std::vector<int>{0, 4, 9}));

    arrangement.setRouted(30, Arrangement::lowVoiceIndex, true);
    arrangement.setRouted(31, Arrangement::lowVoiceIndex, true);
    EXPECT_EQ(rowsOf(arrangement.getOutputsForVoice(-1)), (std::vector<int>{30, 31}))
        << "whether or not Low is on";
    EXPECT_TRUE(arrangement.getOutputsForVoice(9).isEmpty());

    // A voice above the count keeps its routing and plays again once the count is raised.
    arrangement.setRouted(7, 4, true);
    // Voice index 4 is beyond a count of 3, so row 7 counts as inactive. Rows 30 and 31, routed to
    // Low alone, appear in neither list.
    EXPECT_EQ(arrangement.getRowsWithInactiveVoices(), juce::Array<int>{7});
    EXPECT_EQ(arrangement.getRowsWithActiveVoices(), (juce::Array<int>{0, 1, 2, 4, 9}));
    arrangement.setNumVoices(5);
    EXPECT_TRUE(arrangement.getRowsWithActiveVoices().contains(7));
    EXPECT_TRUE(arrangement.getRowsWithInactiveVoices().isEmpty());

    // The count is held between 0 and 8: 12 becomes 8 and -1 becomes 0.
    arrangement.setNumVoices(12);
    EXPECT_EQ(arrangement.getNumVoices(), 8);
    arrangement.setNumVoices(-1);
    EXPECT_EQ(arrangement.getNumVoices(), 0) << "a preset without voices";
}

TEST_F(ArrangementTest, ListenersAddedOrRemovedWhileBeingToldFollowFromTheNextChange)
{
    Recorder late, removed, self;
    arrangement.addListener(&removed);
    arrangement.addListener(&self);
    // The recorder was added first, in the fixture's constructor, so its callback changes the list
    // before the turn of removed and self has come.
    recorder.whenChanged = [&]
    {
        arrangement.addListener(&late);
        arrangement.removeListener(&removed);
    };
    self.whenChanged = [&] { arrangement.removeListener(&self); };

    arrangement.announceChange();
    EXPECT_EQ(recorder.take(), Heard{"changed"});
    EXPECT_TRUE(late.take().empty()) << "added during a round: told from the next one on";
    EXPECT_TRUE(removed.take().empty()) << "removed before its turn came";
    EXPECT_EQ(self.take(), Heard{"changed"}) << "it may remove itself";

    recorder.whenChanged = nullptr;
    arrangement.announceChange();
    EXPECT_EQ(late.take(), Heard{"changed"});
    EXPECT_TRUE(removed.take().empty());
    EXPECT_TRUE(self.take().empty());
    // This listener is a local that dies before the arrangement does, so it must leave the list;
    // removed and self have already left.
    arrangement.removeListener(&late);
}

TEST_F(ArrangementTest, PluginsAreInstalledInTheEngineChainAndSendThroughIt)
{
    std::vector<std::pair<int, int>> sent;
    arrangement.getPluginChains().onPluginSend = [&](const juce::MidiMessage& m, int row)
    { sent.emplace_back(row, m.getNoteNumber()); };

    struct Listening : Arrangement::Listener
    {
        Arrangement& arrangement;
        PluginProcessor* seenWhileReplaced = nullptr;
        explicit Listening(Arrangement& a)
            : arrangement(a)
        {
        }
        void pluginChanged(int row, int slot) override
        {
            // Looks up the slot during the notification, to prove that the exchange is finished
            // before listeners hear of it.
            seenWhileReplaced = arrangement.getPlugin(row, slot);
        }
    } listening(arrangement);
    arrangement.addListener(&listening);

    auto* trigger = dynamic_cast<OnLoadProcessor*>(arrangement.addPlugin(6, 0, "OnLoad"));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(listening.seenWhileReplaced, trigger) << "told once the slot holds the new plug-in";
    EXPECT_TRUE(sent.empty()) << "a new Trigger sends nothing";
    // The row is set up before trigger is called. The 48 chosen here arrives as note 60, so the
    // selector's number is 12 below the MIDI note.
    trigger->setRowEnabled(0, true);
    trigger->selectRowNote(0, 48);
    trigger->selectRowVelocity(0, 99);
    trigger->trigger();
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{6, 60}})) << "to its row's port, through the engine";

    // Here setPlugin replaces the OnLoad in the same slot with a plug-in prepared beforehand. The
    // message given to process is altered in place: 60 plus 12 gives 72.
    auto transposer = std::make_unique<TransposerProcessor>(6);
    transposer->setTranspositionText("12");
    arrangement.setPlugin(6, 0, std::move(transposer));
    auto m = juce::MidiMessage::noteOn(1, 60, (juce::uint8)100);
    EXPECT_TRUE(arrangement.getPluginChains().process(6, m));
    EXPECT_EQ(m.getNoteNumber(), 72) << "the engine runs the new plug-in";
    arrangement.removeListener(&listening);
}

TEST_F(ArrangementTest, RemovingARepeaterEndsItsNotesAndStopsItsMessages)
{
    std::vector<juce::MidiMessage> sent;
    arrangement.getPluginChains().onPluginSend = [&](const juce::MidiMessage& m, int) { sent.push_back(m); };
    arrangement.addPlugin(2, 1, "Repeater");
    // Takes the message by value, since process may change it, and holds the queue's lock during
    // the call. The result tells whether the note itself goes on: false while the Repeater takes
    // it, true once the slot is empty.
    auto route = [&](juce::MidiMessage m)
    {
        const juce::ScopedLock sl(queue.getLock());
        return arrangement.getPluginChains().process(2, m);
    };
    EXPECT_FALSE(route(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)));
    // 600 steps stop in the middle of the second repetition: two note-ons and one note-off are
    // out, so one note is still sounding when the plug-in is removed.
    for (int t = 0; t < 600; ++t)
        queue.hiResTimerCallback();
    ASSERT_EQ(sent.size(), 3u) << "two repetitions and the first one's note-off";

    sent.clear();
    // The steps go on far beyond the due time, so that any repetition left in the queue would show
    // up as a second message.
    arrangement.removePlugin(2, 1);
    for (int t = 0; t < 2000; ++t)
        queue.hiResTimerCallback();
    ASSERT_EQ(sent.size(), 1u) << "the sounding repetition ends when it was due to, and nothing follows";
    EXPECT_TRUE(sent[0].isNoteOff());
    EXPECT_EQ(sent[0].getNoteNumber(), 60);
    EXPECT_TRUE(route(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100))) << "the row's notes pass again";
}

TEST_F(ArrangementTest, RepeatersShareOneTempo)
{
    EXPECT_EQ(arrangement.getTempoForNewRepeater(), 120) << "without a Repeater";
    auto* first = dynamic_cast<RepeaterProcessor*>(arrangement.addPlugin(3, 0, "Repeater"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTempoText(), "120");

    first->setTempoText("90");
    auto* second = dynamic_cast<RepeaterProcessor*>(arrangement.addPlugin(17, 2, "Repeater"));
    EXPECT_EQ(second->getTempoText(), "90") << "a new Repeater takes the first one's tempo";

    arrangement.setTempoOfAllRepeaters(100);
    EXPECT_EQ(first->getTempoText(), "100");
    EXPECT_EQ(second->getTempoText(), "100");

    // The second Repeater still holds 100, yet 120 comes back: only the first one is asked, and
    // the default stands in for it.
    first->setTempoText("");
    EXPECT_EQ(arrangement.getTempoForNewRepeater(), 120) << "the first Repeater's tempo is empty";
}

TEST_F(ArrangementTest, ResetEmptiesEverythingButThePolyRangeAndReleasesBeforeClearing)
{
    arrangement.setPolyRange(40, 70);
    arrangement.setNumVoices(4);
    arrangement.setRouted(3, 2, true);
    arrangement.setRouted(5, Arrangement::melVoiceIndex, true);
    arrangement.setLowerSplitActive(true);
    arrangement.setPort(2, 9);
    arrangement.addPlugin(2, 1, "Transpose");
    // Drops the notifications of the setup, so that front below is the first one of the reset.
    recorder.take();

    arrangement.resetMatrix();

    EXPECT_EQ(arrangement.getPolyRange(), std::make_pair(40, 70));
    EXPECT_EQ(arrangement.getNumVoices(), 1);
    EXPECT_FALSE(arrangement.isRouted(3, 2));
    EXPECT_FALSE(arrangement.isRouted(5, Arrangement::melVoiceIndex));
    EXPECT_FALSE(arrangement.isLowerSplitActive());
    EXPECT_EQ(arrangement.getPort(2), 3);
    EXPECT_EQ(arrangement.getName(2), "");
    EXPECT_EQ(arrangement.getPlugin(2, 1), nullptr);

    const auto heard = recorder.take();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "voices 1") << "the engine releases through the old routing first";
    EXPECT_EQ(heard.back(), "changed");
}

namespace
{
struct StateTest : testing::Test, StateFixture
{
};
} // namespace

TEST_F(StateTest, AResetReleasesEveryHeldNoteWhereItWasSent)
{
    struct Case
    {
        int voices;
        std::vector<int> notes;
    };
    // One voice and three voices run the allocator in different modes, 0 and 1, and both have to
    // release.
    for (const auto& c : {Case{1, {60}}, Case{3, {60, 64, 67}}})
    {
        SCOPED_TRACE(c.voices);
        arrangement.resetMatrix();
        arrangement.setNumVoices(c.voices);
        for (int v = 0; v < c.voices; ++v)
        {
            arrangement.setRouted(v, v, true);
            // Ports 10 to 12 are not the defaults of these rows, 1 to 3. Notes released through
            // the ports that the reset brings back would end up at index 0 to 2 and fail the
            // comparison.
            arrangement.setPort(v, 10 + v); // port index 9 + v
        }
        for (int note : c.notes)
            play(juce::MidiMessage::noteOn(1, note, (juce::uint8)100));
        tick(60);
        std::vector<std::pair<int, int>> sounding;
        for (auto& w : takeWrites())
            if (w.isNoteOn())
                sounding.emplace_back(w.port, w.data1());
        // Without this, two empty lists would compare equal and a silent engine would pass.
        ASSERT_EQ(sounding.size(), c.notes.size());

        arrangement.resetMatrix();
        tick(100);
        std::vector<std::pair<int, int>> released;
        for (auto& w : takeWrites())
            if (w.isNoteOff())
                released.emplace_back(w.port, w.data1());
        // The notes may be released in another order than they were played; only the pairs of port
        // and note matter.
        std::sort(sounding.begin(), sounding.end());
        std::sort(released.begin(), released.end());
        EXPECT_EQ(released, sounding) << "every note ends on the port it sounds on";

        // The keys are let go only now, after the reset. Whatever this writes is thrown away, so
        // the next case starts with nothing held and an empty record.
        for (int note : c.notes)
            play(juce::MidiMessage::noteOff(1, note));
        tick(100);
        takeWrites();
    }
}

TEST_F(StateTest, ResetReleasesHeldNotesThroughTheRoutingTheyWereSentBy)
{
    // Voices 0 to 2 go to rows 4 to 6, with ports 5, 12 and 7. The routes are set while the count
    // is still 1; those above the count are kept and take effect when it becomes 3.
    for (int v = 0; v < 3; ++v)
        arrangement.setRouted(v + 4, v, true);
    arrangement.setPort(5, 12);
    arrangement.setNumVoices(3);
    testing::internal::CaptureStdout();
    for (int note : {60, 64, 67})
        play(juce::MidiMessage::noteOn(1, note, (juce::uint8)100));
    tick(30);

    arrangement.resetMatrix();
    tick(600);
    testing::internal::GetCapturedStdout();

    // A note released on the wrong port leaves two entries, +1 where it sounds and -1 where the
    // note-off went, so both the zero check and the number of entries fail.
    std::map<std::pair<int, int>, int> sounding; // (port, note) -> note-ons minus note-offs
    for (auto& w : takeWrites())
    {
        if (w.isNoteOn())
            ++sounding[{w.port, w.data1()}];
        else if (w.isNoteOff())
            --sounding[{w.port, w.data1()}];
    }
    int notes = 0;
    for (auto& [key, count] : sounding)
    {
        ++notes;
        EXPECT_EQ(count, 0) << "port " << key.first << " note " << key.second;
    }
    // An engine that sent nothing would pass the loop above with an empty map, so the number of
    // entries is checked too.
    EXPECT_EQ(notes, 3);
}

TEST_F(StateTest, TheVoiceCountSwitchesTheAllocatorAndPowerAndBypassResetTheEngine)
{
    auto& processor = state->getProcessor();
    arrangement.setNumVoices(3);
    EXPECT_EQ(processor.getAllocatorMode(), 1);
    arrangement.setNumVoices(1);
    EXPECT_EQ(processor.getAllocatorMode(), 0);

    arrangement.setRouted(0, 0, true);
    // Counts All Notes Off (controller 123) on channel 1 of port index 31. Watching a single port
    // counts each reset once, even if it goes to several ports.
    auto resets = [this]
    {
        int count = 0;
        for (auto& w : takeWrites())
            count += (w.status() == 0xb0 && w.data1() == 123 && w.port == 31) ? 1 : 0;
        return count;
    };
    auto& controls = state->getControls();
    controls.setBypass(true);
    EXPECT_EQ(resets(), 1);
    controls.setBypass(false);
    EXPECT_EQ(resets(), 1);
    controls.setPower(false);
    EXPECT_EQ(resets(), 1);
    controls.setPower(true);
    EXPECT_EQ(resets(), 0) << "switching power on sends nothing";
}

TEST_F(StateTest, AnArrangementLoadsWithItsPluginsAndComesBackTheSame)
{
    ArrangementState stored;
    stored.numActiveVoices = 2;
    stored.upperSplitActive = true;
    stored.polyRangeStart = 48;
    stored.polyRangeEnd = 72;
    stored.rows[0].voices[0] = true;
    stored.rows[1].voices[1] = true;
    stored.rows[2].mel = true;
    stored.rows[1].port = 0;
    stored.rows[2].name = "Piccolo";
    stored.rows[0].slots[1] = {"Transpose", {{"CurrentTransposition", "-12"}}};
    stored.rows[3].slots[0] = {"Repeater", {{"BPM", "95"}, {"NumSteps", "2"}}};
    stored.rows[4].slots[2] = {"Flanger", {}};
    // The 6 and 63 come out below as controller 7 with value 64, each one higher than stored. The
    // x is no number and has to come back unchanged from getState.
    stored.rows[5].slots[0] = {"OnLoad", {{"Row_0_State", "1"}, {"", "1"}, {"", "6"}, {"", "63"}, {"", "x"}}};

    arrangement.loadState(stored);

    EXPECT_EQ(arrangement.getNumVoices(), 2);
    EXPECT_EQ(state->getProcessor().getAllocatorMode(), 1);
    EXPECT_TRUE(arrangement.isUpperSplitActive());
    EXPECT_EQ(arrangement.getPolyRange(), std::make_pair(48, 72));
    EXPECT_TRUE(arrangement.isRouted(1, 1));
    EXPECT_EQ(arrangement.getPort(1), 0);
    EXPECT_EQ(arrangement.getName(2), "Piccolo");
    EXPECT_EQ(arrangement.getPlugin(4, 2), nullptr) << "an unknown type leaves the slot empty";

    tick();
    std::vector<std::vector<juce::uint8>> triggered;
    for (auto& w : takeWrites())
        if (w.port == 5)
            triggered.push_back(w.bytes);
    EXPECT_EQ(triggered, (std::vector<std::vector<juce::uint8>>{{0xb0, 7, 64}}))
        << "the Trigger sends as it loads";

    const auto loaded = arrangement.getState();
    EXPECT_EQ(loaded.rows[0].slots[1].params[0].value, "-12");
    EXPECT_EQ(loaded.rows[3].slots[0].params[0].value, "95");
    EXPECT_EQ(loaded.rows[3].slots[0].params[1].value, "2");
    EXPECT_EQ(loaded.rows[5].slots[0].params[4].value, "x");
    EXPECT_EQ(loaded.toXml()->toString(), ArrangementState::fromXml(*loaded.toXml())->toXml()->toString())
        << "the arrangement's XML form reads back as it was written";

    for (int r = 0; r < ArrangementState::numRows; ++r)
    {
        EXPECT_EQ(loaded.rows[(size_t)r].voices, stored.rows[(size_t)r].voices) << r;
        EXPECT_EQ(loaded.rows[(size_t)r].port, stored.rows[(size_t)r].port) << r;
        EXPECT_EQ(loaded.rows[(size_t)r].name, stored.rows[(size_t)r].name) << r;
    }
}

TEST(ArrangementStateXml, WhatAnElementLeavesOutKeepsTheStartValue)
{
    // Row 2 lists voices 0, 2 and 9, of which 9 is outside 0 to 7 and is dropped alone. Row 40
    // does not exist and is skipped, without failing the rest.
    const auto xml = juce::parseXML(R"(<Arrangement NumVoices="3" UpperSplitActive="1">
        <Row Index="2" Voices="0 2 9" Port="7"><Slot Index="1" Type="Transpose">
            <Param Name="CurrentTransposition" Value="5"/></Slot></Row>
        <Row Index="40" Port="1"/>
    </Arrangement>)");
    ASSERT_NE(xml, nullptr);
    const auto state = ArrangementState::fromXml(*xml);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->numActiveVoices, 3);
    EXPECT_TRUE(state->upperSplitActive);
    EXPECT_EQ(state->polyRangeStart, 36);
    EXPECT_EQ(state->rows[2].voices,
              (std::array<bool, 8>{true, false, true, false, false, false, false, false}))
        << "voice 9 does not exist";
    EXPECT_EQ(state->rows[2].port, 7);
    EXPECT_EQ(state->rows[2].name, "Name");
    // Row 3 has no element, so it keeps its default port, 3 + 1.
    EXPECT_EQ(state->rows[3].port, 4);
    EXPECT_EQ(state->rows[2].slots[1].type, "Transpose");
    EXPECT_EQ(state->rows[2].slots[1].params[0].value, "5");
    EXPECT_TRUE(state->rows[2].slots[0].type.isEmpty());

    // A different root element gives no state at all, rather than one full of defaults.
    EXPECT_FALSE(ArrangementState::fromXml(*juce::parseXML("<SaveTree/>")).has_value());
}
