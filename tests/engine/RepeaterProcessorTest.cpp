/*
 * Plays notes and controllers into one Repeater and compares what it sends, and on which tick,
 * with worked-out times and velocities. Input goes straight to processMessage under the queue's
 * lock, and time moves only in runUntil, which calls the queue's timer once per tick. Output
 * arrives by the plug-in's own callback or, once it has left the chain, by the chain's, and both
 * append to one list. The tick count is never reset, so tests that loop over cases measure from a
 * start tick. Parameters go in and out as name and text pairs, as a preset holds them.
 */
#include "engine/RepeaterProcessor.h"
#include "PluginSends.h"
#include "engine/PluginChains.h"

#include <gtest/gtest.h>

#include <map>

using namespace PluginSends;

namespace
{
// Any message sent for another row fails the check in both callbacks.
constexpr int row = 3;

/** A Repeater in a row's chain on its own queue, with time stepped tick by tick and every message
    it sends recorded with the tick it left on. */
struct RepeaterTest : testing::Test, PluginProcessor::Listener
{
    // Declared before the Repeater, which works on this queue and has to be gone before it.
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    PluginChains chains;
    std::unique_ptr<RepeaterProcessor> repeater;
    std::vector<Sent> sent;
    int tick = 0;
    // Counts the parameter changes the Repeater announces to its listener.
    int announced = 0;

    RepeaterTest()
    {
        // What the Repeater queued and still comes after it has left the chain.
        chains.onPluginSend = [this](const juce::MidiMessage& m, int target)
        {
            EXPECT_EQ(target, row);
            sent.push_back({tick, m});
        };
        create(120);
    }
    ~RepeaterTest() override
    {
        // The Repeater stops announcing and leaves the chain before it is deleted, so neither the
        // listener call nor the chain can meet a dead object.
        repeater->removeListener(this);
        chains.replace(row, 0, nullptr);
        repeater.reset();
    }

    // Also called between cases, to start again with default parameters and no memory of
    // controllers played before. The tick count and the sent list carry over, so callers clear the
    // list themselves.
    void create(int tempo)
    {
        if (repeater != nullptr)
        {
            repeater->removeListener(this);
            chains.replace(row, 0, nullptr);
        }
        // The new Repeater is built before the assignment deletes the old one, which the block
        // above has already taken out of the chain.
        repeater = std::make_unique<RepeaterProcessor>(row, tempo, queue);
        repeater->onSend = [this](juce::MidiMessage& m, int target)
        {
            EXPECT_EQ(target, row);
            sent.push_back({tick, m});
        };
        repeater->addListener(this);
        chains.replace(row, 0, repeater.get());
    }

    void parametersChanged(PluginProcessor&) override { ++announced; }

    /** Runs the message as the engine does: with the queue's lock held. */
    bool play(juce::MidiMessage m)
    {
        // The lock is held for this call only; runUntil runs the timer without it. The result is
        // true when the message passes on and false when the Repeater swallows it.
        const juce::ScopedLock sl(queue.getLock());
        return repeater->processMessage(m);
    }
    bool press(int note, int velocity = 100)
    {
        return play(juce::MidiMessage::noteOn(1, note, (juce::uint8)velocity));
    }
    bool release(int note) { return play(juce::MidiMessage::noteOff(1, note)); }

    void runUntil(int lastTick)
    {
        // The target is an absolute tick, and one already reached does nothing. The count goes up
        // before the callback, so a message is recorded with the tick that let it out; one sent
        // from press() carries the tick the press was made on.
        while (tick < lastTick)
        {
            ++tick;
            queue.hiResTimerCallback();
        }
    }

    /** Changes parameters by name, the way a preset would set them. */
    void set(const std::map<juce::String, juce::String>& changes)
    {
        // The whole list is sent back, because setParams reads a missing pair as empty instead of
        // leaving the parameter alone. A name the Repeater does not list at the moment, such as a
        // step beyond its count, is dropped here without notice.
        ParamList params;
        for (auto& p : repeater->getParams())
            params.add(p.name, changes.count(p.name) > 0 ? changes.at(p.name) : p.value);
        repeater->setParams(params);
    }

    juce::String param(const juce::String& name)
    {
        for (auto& p : repeater->getParams())
            if (p.name == name)
                return p.value;
        // Tells a parameter that is not listed from one whose text is empty.
        return "(missing)";
    }

    std::vector<int> velocitiesOf(const std::vector<Sent>& messages)
    {
        std::vector<int> velocities;
        for (auto& s : messages)
            velocities.push_back(s.message.getVelocity());
        return velocities;
    }
};
} // namespace

TEST_F(RepeaterTest, AHeldKeyRepeatsEveryStepAndItsNotesEndAfterTheNoteLength)
{
    EXPECT_FALSE(press(60, 100)) << "the played note itself is swallowed";
    // At 120 bpm a quarter note is 60000 / 120 = 500 ticks and sounds for 0.8 of that, 400. The
    // release at 1600 falls inside the fourth note, which still ends on its own time at 1900.
    runUntil(1600);
    EXPECT_FALSE(release(60));
    runUntil(3000);

    const auto ons = noteOns(sent);
    EXPECT_EQ(ticksOf(ons), (std::vector<int>{0, 500, 1000, 1500})) << "the key sounds at once";
    EXPECT_EQ(velocitiesOf(ons), (std::vector<int>{100, 100, 100, 100}));

    const auto offs = noteOffs(sent);
    EXPECT_EQ(ticksOf(offs), (std::vector<int>{400, 900, 1400, 1900})) << "400 ticks after each note-on";
    EXPECT_EQ(velocitiesOf(offs), (std::vector<int>{114, 114, 114, 114}));
    EXPECT_EQ(queue.getNumWaiting(), 0) << "releasing ended the chain";
    for (auto& s : sent)
        EXPECT_EQ(s.message.getNoteNumber(), 60);
}

TEST_F(RepeaterTest, AStepThatIsOffIsSilentButItsNoteStillEnds)
{
    set({{"Step_2_State", "0"}});
    press(60);
    runUntil(4600);
    release(60);
    runUntil(6000);
    // Step 2 falls on tick 1000 and, with 8 steps, not again until 5000, after the release. Ten
    // steps pass from 0 to 4500, so there are nine note-ons and ten note-offs.
    EXPECT_EQ(ticksOf(noteOns(sent)), (std::vector<int>{0, 500, 1500, 2000, 2500, 3000, 3500, 4000, 4500}))
        << "the third repetition of every 8 is silent";
    EXPECT_EQ(noteOffs(sent).size(), 10u) << "the silent ones end as well";
}

TEST_F(RepeaterTest, AShortPressOnASilentFirstStepPlaysNothing)
{
    set({{"Step_0_State", "0"}});
    press(60);
    // The release comes before step 1 at tick 500, the first step that could sound.
    runUntil(100);
    release(60);
    runUntil(2000);
    EXPECT_TRUE(noteOns(sent).empty());
}

TEST_F(RepeaterTest, TheStepLengthFollowsTempoNoteValueAndModifier)
{
    struct Case
    {
        int tempo;
        const char* division;
        const char* modifier;
        const char* length;
        int firstStep;  // ticks; the exact step is a fraction of a tick longer or shorter,
        int secondStep; // so the steps alternate around it
        int noteLength;
    };
    // The step is 60000 / tempo * 4 / division, times 1.5 for modifier 1.5 and 2/3 for modifier 3.
    // For 120 bpm, 1/16 and modifier 3 that is 83.33 ticks: the starts round to 0, 83 and 167,
    // hence steps of 83 and 84. The note length is cut down instead, 0.8 * 83.33 = 66.67 to 66,
    // but is at least 1 tick: 0.01 * 41.67 gives 1.
    const Case cases[] = {{120, "4", "0", "0.8", 500, 500, 400},
                          {120, "16", "3", "0.8", 83, 84, 66},
                          {120, "8", "1.5", "0.5", 375, 375, 187},
                          {95, "8", "0", "0.99", 316, 316, 312},
                          {240, "16", "3", "0.01", 42, 41, 1}};
    for (auto& c : cases)
    {
        sent.clear();
        repeater->setTempoText(juce::String(c.tempo));
        set({{"Division", c.division}, {"DivisionMod", c.modifier}, {"NoteLength", c.length}});
        const int start = tick;
        press(60);
        // One tick past the third note-on, so that the release leaves exactly three.
        runUntil(start + 1 + c.firstStep + c.secondStep);
        release(60);
        runUntil(tick + 2000);

        const auto ons = ticksOf(noteOns(sent));
        // Stops here on a wrong count, as the lines below index the first three notes.
        ASSERT_EQ(ons.size(), 3u) << c.tempo << " bpm 1/" << c.division;
        EXPECT_EQ(ons[1] - ons[0], c.firstStep)
            << c.tempo << " bpm 1/" << c.division << " mod " << c.modifier;
        EXPECT_EQ(ons[2] - ons[1], c.secondStep)
            << c.tempo << " bpm 1/" << c.division << " mod " << c.modifier;
        const auto offs = noteOffs(sent);
        EXPECT_EQ(offs[0].tick - ons[0], c.noteLength)
            << "a note-off; shorter than a tick, it leaves on the next";
    }
}

TEST_F(RepeaterTest, TheVelocityRule)
{
    struct Case
    {
        const char* viaKey;
        const char* viaController;
        const char* controllerField;
        int controller; // sent before the key, -1 for none
        int controllerValue;
        const char* stepVelocity;
        int keyVelocity;
        int expected;
    };
    // The source velocity is doubled and multiplied by the step's, then held within 1 to 127: 64 *
    // 2 * 0.75 = 96, while 100 * 2 * 1 stops at 127 and a step of 0 gives 1. Via controller the
    // source is the last value of the controller named in the field; with none received, another
    // number or an empty field the result is 1. With both choices off the key's velocity goes out
    // as it is, whatever the step says.
    const Case cases[] = {
        {"1", "0", "", -1, 0, "0.5", 100, 100},   {"1", "0", "", -1, 0, "1", 100, 127},
        {"1", "0", "", -1, 0, "0", 30, 1},        {"1", "0", "", -1, 0, "0.75", 64, 96},
        {"0", "1", "11", -1, 0, "0.5", 100, 1},   {"0", "1", "11", 11, 127, "0.5", 100, 127},
        {"0", "1", "11", 11, 64, "0.5", 100, 64}, {"0", "1", "11", 12, 127, "0.5", 100, 1},
        {"0", "1", "11", 11, 127, "1", 20, 127},  {"0", "1", "", 11, 127, "1", 20, 1},
        {"0", "0", "", -1, 0, "1", 77, 77},
    };
    for (auto& c : cases)
    {
        // A fresh Repeater has seen no controller, so a value played in one case cannot stand in
        // for the missing one in the next.
        create(120);
        sent.clear();
        std::map<juce::String, juce::String> changes{{"VelViaVelButton", c.viaKey},
                                                     {"VelViaCCButton", c.viaController},
                                                     {"VelViaCCEditor", c.controllerField}};
        // Every step gets the same velocity, so the repetition on step 1 must match the first note
        // on step 0.
        for (int i = 0; i < 8; ++i)
            changes["Step_" + juce::String(i) + "_Velocity"] = c.stepVelocity;
        set(changes);
        if (c.controller >= 0)
            play(juce::MidiMessage::controllerEvent(1, c.controller, c.controllerValue));

        const int start = tick;
        press(60, c.keyVelocity);
        // Covers the notes at 0 and 500 but not the one due at 1000.
        runUntil(start + 600);
        release(60);
        runUntil(tick + 600);

        const auto ons = noteOns(sent);
        ASSERT_EQ(ons.size(), 2u);
        EXPECT_EQ(ons[0].message.getVelocity(), c.expected)
            << "key " << c.keyVelocity << ", step " << c.stepVelocity << ", controller " << c.controller
            << "=" << c.controllerValue << ", via key " << c.viaKey;
        EXPECT_EQ(ons[1].message.getVelocity(), c.expected) << "the repetition";
    }
}

TEST_F(RepeaterTest, ASecondKeyJoinsTheFirstKeysBeatAndSharesItsSteps)
{
    set({{"Step_3_State", "0"}});
    press(60);
    // Just past the beat at 500, so joining the next beat at 1000 shows as a first gap of 399
    // ticks for 64. Step 3 falls on 1500, where both keys are silent.
    runUntil(601);
    press(64);
    runUntil(2100);

    std::vector<std::pair<int, int>> ons;
    for (auto& s : noteOns(sent))
        ons.emplace_back(s.tick, s.message.getNoteNumber());
    EXPECT_EQ(ons, (std::vector<std::pair<int, int>>{
                       {0, 60}, {500, 60}, {601, 64}, {1000, 60}, {1000, 64}, {2000, 60}, {2000, 64}}))
        << "64 sounds at once, then repeats on 60's beat; the fourth step is silent for both";
}

TEST_F(RepeaterTest, StepVelocitiesComeBackWhenTheirStepsDo)
{
    std::map<juce::String, juce::String> changes;
    // Eight different velocities, 0.1 to 0.8, so that a step coming back with another one's value
    // is noticed.
    for (int i = 0; i < 8; ++i)
        changes["Step_" + juce::String(i) + "_Velocity"] = ParamList::formatNumber(0.1 * (i + 1));
    changes["Step_5_State"] = "0";
    set(changes);

    for (int i = 0; i < 4; ++i)
        repeater->setNumSteps(repeater->getNumSteps() - 1);
    EXPECT_EQ(repeater->getNumSteps(), 4);
    EXPECT_EQ(param("NumSteps"), "4");
    EXPECT_EQ(param("Step_4_Velocity"), "(missing)");
    // Forgets the announcements made by set() and by the lowering, leaving one for each step added
    // below.
    announced = 0;
    for (int i = 0; i < 4; ++i)
        repeater->setNumSteps(repeater->getNumSteps() + 1);
    EXPECT_EQ(repeater->getNumSteps(), 8);
    EXPECT_EQ(announced, 4);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(param("Step_" + juce::String(i) + "_Velocity"), ParamList::formatNumber(0.1 * (i + 1)));
    EXPECT_EQ(param("Step_5_State"), "1") << "a step that comes back is on";

    // The count is held within 1 to 32 instead of being refused.
    repeater->setNumSteps(40);
    EXPECT_EQ(repeater->getNumSteps(), 32);
    repeater->setNumSteps(-3);
    EXPECT_EQ(repeater->getNumSteps(), 1);
}

TEST_F(RepeaterTest, LoweringTheStepCountWhileRepeatingReadsMissingStepsAsOff)
{
    press(60);
    runUntil(2800); // repetitions on steps 0 to 5 have played; the next is step 6
    // The repetition due at 3000 already stands on step 6, which is now past the end. The step
    // after it is 7 % 4 = 3, the last of the four, at 3500, and step 0 follows at 4000.
    repeater->setNumSteps(4);
    runUntil(2900);
    press(64);
    runUntil(4100);
    std::map<int, std::vector<int>> ticksByNote;
    for (auto& s : noteOns(sent))
        ticksByNote[s.message.getNoteNumber()].push_back(s.tick);
    EXPECT_EQ(ticksByNote[60], (std::vector<int>{0, 500, 1000, 1500, 2000, 2500, 3500, 4000}))
        << "step 6 no longer exists: silent; then the pattern wraps to step 4 of 4";
    EXPECT_EQ(ticksByNote[64], (std::vector<int>{2900, 3000, 3500, 4000}))
        << "a key pressed meanwhile sounds at once, on the step the pattern wraps to, then on the beat "
           "(on the step before the first key's, which exists)";
}

TEST_F(RepeaterTest, TheStepperOutputAndItsControllerAreSwallowedTogether)
{
    struct Case
    {
        const char* viaController;
        const char* inField;
        const char* stepperOut;
        const char* outField;
        int controller;
        bool passes;
    };
    // Both switches on and the same number in both fields swallow controller 1 as well as 11.
    // Different numbers, either switch off or empty fields let the controller through.
    const Case cases[] = {
        {"1", "11", "1", "11", 11, false}, {"1", "11", "1", "11", 1, false}, {"1", "11", "1", "12", 1, true},
        {"1", "11", "0", "11", 11, true},  {"0", "11", "1", "11", 11, true}, {"1", "", "1", "", 11, true},
    };
    for (auto& c : cases)
    {
        set({{"VelViaVelButton", "0"},
             {"VelViaCCButton", c.viaController},
             {"VelViaCCEditor", c.inField},
             {"CCVelOutButton", c.stepperOut},
             {"CCVelOutEditor", c.outField}});
        EXPECT_EQ(play(juce::MidiMessage::controllerEvent(1, c.controller, 5)), c.passes)
            << "controller " << c.controller << " with fields " << c.inField << "/" << c.outField;
    }
    EXPECT_TRUE(play(juce::MidiMessage::pitchWheel(1, 100)));
}

TEST_F(RepeaterTest, TheStepperSendsEachRepetitionsDynamicAsAController)
{
    set({{"CCVelOutButton", "1"}, {"CCVelOutEditor", "20"}, {"Step_1_Velocity", "0.75"}});
    press(60, 64);
    runUntil(600);
    release(60);
    runUntil(1500);

    std::vector<std::pair<int, int>> controllers;
    for (auto& s : sent)
        if (s.message.isController())
        {
            EXPECT_EQ(s.message.getControllerNumber(), 20);
            controllers.emplace_back(s.tick, s.message.getControllerValue());
        }
    // The key's 64 goes out at the press, followed on the same tick by the value for step 1, 64 *
    // 2 * 0.75 = 96. At 500 the next step is 2, whose velocity of 0.5 gives 64 again.
    EXPECT_EQ(controllers, (std::vector<std::pair<int, int>>{{0, 64}, {0, 96}, {500, 64}, {600, 0}}))
        << "at the press, with each repetition the next one's velocity, and 0 at the release";
}

TEST_F(RepeaterTest, WithoutAUsableTempoNothingRepeats)
{
    for (const char* tempo : {"0", "", ".", "0.0", "-5"})
    {
        sent.clear();
        repeater->setTempoText(tempo);
        // The key is swallowed even though nothing will repeat, so it does not sound as a plain
        // note either.
        EXPECT_FALSE(press(60));
        runUntil(tick + 1000);
        EXPECT_TRUE(sent.empty()) << "tempo \"" << tempo << "\"";
        EXPECT_EQ(queue.getNumWaiting(), 0);
        release(60);
    }

    repeater->setTempoText("120");
    press(60);
    // Notes have started 0 and 500 ticks after the press; the second ends at 900, so its note-off
    // is still queued when the tempo is cleared.
    runUntil(tick + 700);
    repeater->setTempoText("");
    runUntil(tick + 2000);
    EXPECT_EQ(noteOns(sent).size(), 2u) << "a tempo cleared while the key is held ends the chain";
    EXPECT_EQ(noteOffs(sent).size(), 2u) << "the notes already sounding still end";
    EXPECT_EQ(queue.getNumWaiting(), 0);
}

TEST_F(RepeaterTest, ANewRepeatersParams)
{
    // Compared as an ordered list: the pairs of each step stand between NumSteps and Division.
    std::vector<std::pair<juce::String, juce::String>> expected{{"BPM", "120"}, {"NumSteps", "8"}};
    for (int i = 0; i < 8; ++i)
    {
        expected.emplace_back("Step_" + juce::String(i) + "_State", "1");
        expected.emplace_back("Step_" + juce::String(i) + "_Velocity", "0.5");
    }
    // Only the first entry names its type, which the loop needs in order to deduce that of the
    // braced ones.
    for (auto [name, value] : {std::pair<const char*, const char*>{"Division", "4"},
                               {"DivisionMod", "0"},
                               {"NoteLength", "0.8"},
                               {"VelViaVelButton", "1"},
                               {"VelViaCCButton", "0"},
                               {"CCVelOutButton", "0"},
                               {"VelViaCCEditor", "0"},
                               {"CCVelOutEditor", "0"}})
        expected.emplace_back(name, value);

    std::vector<std::pair<juce::String, juce::String>> actual;
    for (auto& p : repeater->getParams())
        actual.emplace_back(p.name, p.value);
    EXPECT_EQ(actual, expected);
}

TEST_F(RepeaterTest, ParamsRoundTripWithTheirExactTexts)
{
    const ParamList stored{{"BPM", "95"},
                           {"NumSteps", "3"},
                           {"Step_0_State", "1"},
                           {"Step_0_Velocity", "0.364705"},
                           {"Step_1_State", "0"},
                           {"Step_1_Velocity", "1"},
                           {"Step_2_State", "1"},
                           {"Step_2_Velocity", "0"},
                           {"Division", "16"},
                           {"DivisionMod", "1.5"},
                           {"NoteLength", "0.25"},
                           {"VelViaVelButton", "0"},
                           {"VelViaCCButton", "1"},
                           {"CCVelOutButton", "1"},
                           {"VelViaCCEditor", "11"},
                           {"CCVelOutEditor", "7"}};
    // The texts have to come back unchanged, so 0.364705 may not be rounded on its way through a
    // number.
    repeater->setParams(stored);
    const auto params = repeater->getParams();
    ASSERT_EQ(params.size(), stored.size());
    for (int i = 0; i < stored.size(); ++i)
    {
        EXPECT_EQ(params[i].name, stored[i].name);
        EXPECT_EQ(params[i].value, stored[i].value) << stored[i].name;
    }
    EXPECT_EQ(repeater->getInputControllerText(), "11");

    // Every pair but two is missing here; the full list that follows sets all parameters again
    // before the next checks.
    repeater->setParams({{"BPM", "100"}, {"NumSteps", "99"}});
    EXPECT_EQ(repeater->getNumSteps(), 32) << "clamped";

    // Both velocity sources are on, which the Repeater's own choices never allow. The output field
    // keeps its 5 although the stepper output is off.
    repeater->setParams({{"BPM", "100"},
                         {"NumSteps", "2"},
                         {"Step_0_State", "1"},
                         {"Step_0_Velocity", "0.5"},
                         {"Step_1_State", "1"},
                         {"Step_1_Velocity", "0.5"},
                         {"Division", "4"},
                         {"DivisionMod", "3"},
                         {"NoteLength", "0.5"},
                         {"VelViaVelButton", "1"},
                         {"VelViaCCButton", "1"},
                         {"CCVelOutButton", "0"},
                         {"VelViaCCEditor", "0"},
                         {"CCVelOutEditor", "5"}});
    EXPECT_EQ(param("DivisionMod"), "3");
    EXPECT_EQ(param("VelViaVelButton"), "0") << "both on: the controller wins";
    EXPECT_EQ(param("VelViaCCButton"), "1");
    EXPECT_EQ(repeater->getInputControllerText(), "") << "\"0\" is an empty field";
    EXPECT_EQ(repeater->getOutputControllerText(), "5");
    EXPECT_FALSE(repeater->isStepperOut());

    repeater->setParams({{"BPM", "100"}});
    // An empty text falls to the lowest value allowed: 1 step, a note length of 0.01, switches
    // off. Empty controller fields are written as 0, so the 5 from the list before is gone.
    // Division 4 is carried over from that list.
    const std::vector<std::pair<juce::String, juce::String>> shortList{
        {"BPM", "100"},          {"NumSteps", "1"},       {"Step_0_State", "0"},   {"Step_0_Velocity", "0"},
        {"Division", "4"},       {"DivisionMod", "0"},    {"NoteLength", "0.01"},  {"VelViaVelButton", "0"},
        {"VelViaCCButton", "0"}, {"CCVelOutButton", "0"}, {"VelViaCCEditor", "0"}, {"CCVelOutEditor", "0"}};
    std::vector<std::pair<juce::String, juce::String>> actual;
    for (auto& p : repeater->getParams())
        actual.emplace_back(p.name, p.value);
    EXPECT_EQ(actual, shortList) << "missing pairs read as empty; the note value stays";
}

TEST_F(RepeaterTest, ChoicesAreExclusiveAndEachChangeIsAnnounced)
{
    // The argument is a position among the choices, not the value: 2 stands for 1/16 here and for
    // 1.5 in the modifier call.
    repeater->selectDivision(2);
    repeater->selectDivision(2);
    repeater->selectModifier(2);
    EXPECT_EQ(param("Division"), "16");
    EXPECT_EQ(param("DivisionMod"), "1.5");
    EXPECT_EQ(announced, 2) << "choosing the choice already made changes nothing";

    repeater->chooseVelocityViaController();
    EXPECT_EQ(param("VelViaVelButton"), "0");
    EXPECT_EQ(param("VelViaCCButton"), "1");
    repeater->chooseVelocityViaKey();
    EXPECT_EQ(param("VelViaVelButton"), "1");
    EXPECT_EQ(param("VelViaCCButton"), "0");

    repeater->setStepOn(1, false);
    EXPECT_EQ(param("Step_1_State"), "0");
    // Two announcements from the note value and modifier, two from the velocity choices and one
    // from the step.
    EXPECT_EQ(announced, 5);

    press(60);
    runUntil(1100);
    // Each start is rounded from its exact place: 2 * 187.5 = 375, 3 * 187.5 = 562.5 to 563, and 5
    // * 187.5 = 937.5 to 938. The silent step would have been at 188.
    EXPECT_EQ(ticksOf(noteOns(sent)), (std::vector<int>{0, 375, 563, 750, 938}))
        << "1/16 dotted (187.5 ticks: 188 and 187 in turn), the second step silent";
}

TEST_F(RepeaterTest, LongChainsStayOnTheTempoGrid)
{
    for (int tempo : {140, 97})
    {
        create(tempo);
        sent.clear();
        press(60);
        // Not a whole number at either tempo: 428.57 ticks at 140 bpm and 618.56 at 97. Adding a
        // rounded 429 each time would be about 428 ticks late after 999 steps, nearly a whole
        // step.
        const double step = 60000.0 / tempo;
        constexpr int steps = 1000;
        runUntil(tick + (int)(steps * step) + 10);

        const auto ons = noteOns(sent);
        // The loop below indexes the first 1000 notes, so fewer must stop the test here.
        ASSERT_GE(ons.size(), (size_t)steps) << tempo << " bpm";
        double worst = 0.0;
        for (int k = 0; k < steps; ++k)
            worst = std::max(worst, std::abs(ons[(size_t)k].tick - (ons[0].tick + k * step)));
        // Half a tick is the most that rounding a single start can cost, so a larger difference
        // means that errors add up from step to step.
        EXPECT_LE(worst, 0.5) << tempo << " bpm: step k starts at the tick nearest k steps from the first";

        release(60);
        runUntil(tick + 2000);
        EXPECT_EQ(queue.getNumWaiting(), 0);
    }
}

TEST_F(RepeaterTest, ANewKeyStartsItsRepetitionsAtOnce)
{
    struct Case
    {
        // Times are in ticks from the first press. The releases need not come in the order of the
        // fields: in the legato case 62 is pressed at 600 and 60 released at 650.
        const char* name;
        int releaseFirstAt; // -1: the first key stays held
        int secondAt;
        int releaseSecondAt;
    };
    const Case cases[] = {
        {"after the first key was released", 100, 200, 1200},
        {"legato, shorter than the first key's step", 650, 600, 700},
        {"while the first key is held", -1, 601, 700},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        create(120);
        sent.clear();
        const int start = tick;
        press(60);
        // The first key is released either before the second press or after it, in the matching
        // block below; with -1 neither applies and it is released at the end.
        if (c.releaseFirstAt >= 0 && c.releaseFirstAt < c.secondAt)
        {
            runUntil(start + c.releaseFirstAt);
            release(60);
        }
        runUntil(start + c.secondAt);
        press(62);
        if (c.releaseFirstAt > c.secondAt)
        {
            runUntil(start + c.releaseFirstAt);
            release(60);
        }
        runUntil(start + c.releaseSecondAt);
        release(62);
        if (c.releaseFirstAt < 0)
            release(60);
        runUntil(tick + 1000);

        std::vector<int> ticksOf62;
        for (auto& s : noteOns(sent))
            if (s.message.getNoteNumber() == 62)
                ticksOf62.push_back(s.tick - start);
        // In the last two cases 62 is released at 700, before the first key's beat at 1000. Had it
        // waited for that beat, it would not have sounded at all.
        ASSERT_FALSE(ticksOf62.empty()) << "the new key never sounded";
        EXPECT_LE(ticksOf62.front(), c.secondAt + 1) << "the new key waited for another key's beat";
        EXPECT_EQ(queue.getNumWaiting(), 0);
    }
}
