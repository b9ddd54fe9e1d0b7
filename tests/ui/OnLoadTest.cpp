/*
 * Tests what a Trigger sends, when it sends it and how its settings are stored. The fixture
 * records messages with their time since loading. Loading parameters triggers at once, so first
 * messages can be checked straight away, while the note-offs and All Notes Off that follow need
 * the message loop to run. Later tests cover a Trigger destroyed with messages outstanding, one
 * without a port, and the switch between notes and controllers.
 */
#include "plugins/OnLoad.h"
#include "PluginTestSupport.h"
#include "plugins/NoteNameBox.h"

#include <gtest/gtest.h>

using namespace PluginTestSupport;

namespace
{
// Texts as they stand in the parameters. Note and velocity are positions in their boxes counted
// from 0, with -1 for nothing chosen.
struct RowSetting
{
    int row;
    const char* state;
    const char* controllerMode;
    const char* note;
    const char* velocity;
};

/** A Trigger whose sends are recorded with the milliseconds since it was last triggered. */
struct OnLoadTest : testing::Test
{
    // Before the Trigger: its destructor may still send.
    std::vector<Sent> sent;
    // Set by load alone. A direct call to trigger leaves it, so times after that still count from
    // the last load.
    double triggeredAt = 0.0;
    std::unique_ptr<OnLoad> trigger = std::make_unique<OnLoad>(5);

    OnLoadTest() { listen(*trigger); }

    // Has to be called again for each new Trigger, since the callback belongs to the object it was
    // set on.
    void listen(OnLoad& t)
    {
        t.onSend = [this](juce::MidiMessage& m, int row)
        {
            // The 5 given to the constructor comes back with each message.
            EXPECT_EQ(row, 5);
            // The message is copied into the record, and the time is cut to whole milliseconds, so
            // a tick of 10 means that at least 10 ms have passed.
            sent.push_back({(int)(juce::Time::getMillisecondCounterHiRes() - triggeredAt), m});
        };
    }

    /** Loads the rows' settings (every other row as a new Trigger has it), which triggers. */
    void load(std::initializer_list<RowSetting> rows)
    {
        // A fresh Trigger supplies the names and the defaults, so rows not given keep their
        // initial values.
        auto params = OnLoad(0).getParams();
        ParamList changed;
        for (int i = 0; i < params.size(); ++i)
        {
            auto value = params[i].value;
            for (auto& r : rows)
            {
                const char* values[] = {r.state, r.controllerMode, r.note, r.velocity, "Mine"};
                // Five parameters make up a row: index 12 is row 12 / 5 = 2, field 12 % 5 = 2, its
                // note.
                if (i / 5 == r.row)
                    value = values[i % 5];
            }
            changed.add(params[i].name, value);
        }
        // Taken before the parameters are set, because that call already sends.
        triggeredAt = juce::Time::getMillisecondCounterHiRes();
        trigger->setParams(changed);
    }

    /** Runs the message loop until count messages were sent, or a second has passed. */
    void waitForSends(size_t count)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0;
        // Returns on a timeout as well, so callers check the count themselves.
        while (sent.size() < count && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }

    void runFor(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    static juce::String describe(const juce::MidiMessage& m) { return m.getDescription(); }
};
} // namespace

TEST_F(OnLoadTest, ANewTriggersParams)
{
    const auto params = trigger->getParams();
    // Eight rows of five parameters. The loop below indexes up to 39, so a wrong size has to stop
    // the test here.
    ASSERT_EQ(params.size(), 40);
    for (int i = 0; i < 40; ++i)
    {
        const auto prefix = "Row_" + juce::String(i / 5) + "_";
        const char* names[] = {"State", "NameCcBoxSel", "NoteBoxSel", "VeloBoxSel", "Name"};
        const char* values[] = {"0", "0", "-1", "-1", "(Name)"};
        EXPECT_EQ(params[i].name, prefix + names[i % 5]);
        EXPECT_EQ(params[i].value, values[i % 5]) << params[i].name;
    }
}

TEST_F(OnLoadTest, EachEnabledCompleteRowSendsItsMessageInRowOrder)
{
    struct Case
    {
        RowSetting setting;
        juce::MidiMessage expected;
    };
    // Position 0 is note 12 and velocity position 99 is 100. For a controller both positions go up
    // by one, so 6 and 63 become number 7 with value 64. A note position beyond the list is
    // wrapped to seven bits: 200 + 12 = 212, which leaves 84.
    const Case cases[] = {
        {{0, "1", "0", "0", "99"}, juce::MidiMessage::noteOn(1, 12, (juce::uint8)100)},
        {{0, "1", "1", "6", "63"}, juce::MidiMessage::controllerEvent(1, 7, 64)},
        {{0, "1", "0", "48", "0"}, juce::MidiMessage::noteOn(1, 60, (juce::uint8)1)},
        {{0, "1", "1", "126", "126"}, juce::MidiMessage::controllerEvent(1, 127, 127)},
        {{0, "1", "0", "200", "5"}, juce::MidiMessage::noteOn(1, (200 + 12) & 0x7f, (juce::uint8)6)},
    };
    for (auto& c : cases)
    {
        sent.clear();
        load({c.setting});
        // The message loop has not run since the load, so the message must have been sent within
        // the call itself.
        ASSERT_FALSE(sent.empty()) << c.setting.note << "/" << c.setting.velocity;
        EXPECT_EQ(describe(sent[0].message), describe(c.expected)) << "sent at once, straight to the port";
    }

    sent.clear();
    load({{0, "0", "0", "10", "10"},
          {1, "1", "0", "-1", "10"},
          {2, "1", "0", "10", "-1"},
          {3, "1", "1", "6", "63"},
          {6, "1", "0", "0", "99"}});
    // Of the five rows only 3 and 6 are both enabled and complete, so the controller comes before
    // the note.
    ASSERT_EQ(sent.size(), 2u) << "a disabled row and rows lacking a note or velocity send nothing";
    EXPECT_TRUE(sent[0].message.isController());
    EXPECT_TRUE(sent[1].message.isNoteOn());
}

TEST_F(OnLoadTest, NotesEndAfter10MsAndEveryRowIsFollowedByAllNotesOffAfter30Ms)
{
    load({{0, "1", "0", "0", "99"}, {4, "1", "1", "6", "63"}});
    // The five are the note, the controller, the note-off and one All Notes Off for each of the
    // two rows.
    waitForSends(5);
    ASSERT_EQ(sent.size(), 5u);

    EXPECT_TRUE(sent[0].message.isNoteOn());
    EXPECT_TRUE(sent[1].message.isController());

    const auto& noteOff = sent[2].message;
    // The raw status byte is checked because a note-on with velocity 0 also counts as a note-off
    // in MIDI, and that is not what is expected here.
    EXPECT_EQ(noteOff.getRawData()[0], 0x80);
    EXPECT_EQ(noteOff.getNoteNumber(), 12);
    EXPECT_EQ(noteOff.getVelocity(), 127);
    // Only a lower limit, since the loop may deliver later than asked but must not deliver early.
    EXPECT_GE(sent[2].tick, 10);

    for (int i : {3, 4})
    {
        EXPECT_TRUE(sent[(size_t)i].message.isAllNotesOff()) << describe(sent[(size_t)i].message);
        EXPECT_EQ(sent[(size_t)i].message.getChannel(), 1);
        EXPECT_GE(sent[(size_t)i].tick, 30);
    }

    // Long enough for a stray further message to show up.
    runFor(50);
    EXPECT_EQ(sent.size(), 5u);
    sent.clear();
    trigger->trigger();
    waitForSends(5);
    EXPECT_EQ(sent.size(), 5u) << "loading again sends again";
}

TEST_F(OnLoadTest, ATriggerGoneBeforeItsFollowUpsSendsNothingLater)
{
    load({{0, "1", "0", "0", "99"}});
    // Stops between the note-off after 10 ms and the All Notes Off after 30 ms, so exactly one
    // message is still outstanding when the Trigger goes.
    waitForSends(2);
    ASSERT_EQ(sent.size(), 2u) << "the note and its note-off";
    trigger.reset();
    runFor(60);
    EXPECT_EQ(sent.size(), 2u) << "no All Notes Off from a Trigger that is gone";

    trigger = std::make_unique<OnLoad>(5);
    listen(*trigger);
    sent.clear();
    load({{0, "1", "0", "0", "99"}});
    // Destroyed before the loop has run, so the note-off can only come from the destructor.
    trigger.reset();
    ASSERT_EQ(sent.size(), 2u) << "a note already sent is ended at once, not left sounding";
    EXPECT_TRUE(sent[1].message.isNoteOff());
    runFor(60);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(OnLoadTest, WithoutAPortNothingIsSentOrScheduled)
{
    trigger->onSend = nullptr;
    load({{0, "1", "0", "0", "99"}});
    // Connected only after the load: follow-ups scheduled without a port would now be recorded
    // within the 60 ms.
    listen(*trigger);
    runFor(60);
    EXPECT_TRUE(sent.empty());
}

TEST_F(OnLoadTest, SwitchingModeKeepsThePositionNotTheValue)
{
    load({{2, "1", "0", "48", "9"}});
    auto& row = *find<OnLoadRow>(*trigger, "2_OnLoadRow");
    auto& box = *find<NoteNameBox>(row, "NoteBox");
    EXPECT_EQ(box.getNumItems(), 97);
    EXPECT_EQ(box.getText(), "C3");

    click(*find<juce::ToggleButton>(row, "CC"));
    EXPECT_EQ(box.getNumItems(), 127);
    EXPECT_EQ(box.getText(), "49");
    const auto params = trigger->getParams();
    // Row 2 starts at index 10, so 11 is its mode and 12 its note position, which the switch has
    // left at 48.
    EXPECT_EQ(params[11].value, "1") << params[11].name;
    EXPECT_EQ(params[12].value, "48") << params[12].name;

    sent.clear();
    trigger->trigger();
    ASSERT_FALSE(sent.empty());
    // Position 48 is now controller 49, and velocity position 9 gives the value 10.
    EXPECT_EQ(describe(sent[0].message), describe(juce::MidiMessage::controllerEvent(1, 49, 10)));

    click(*find<juce::ToggleButton>(row, "CC"));
    EXPECT_EQ(box.getNumItems(), 127) << "a click on the lit switch leaves it lit";
    click(*find<juce::ToggleButton>(row, "2_EnableButton"));
    EXPECT_FALSE(box.isEnabled());
    EXPECT_EQ(trigger->getParams()[10].value, "0");
}

TEST(NoteNameBox, NamesNotesWithSharpsButBb)
{
    // The cases take in both ends of the list, 12 and 108, and 23, the last note before the octave
    // changes from -1 to 0.
    const std::pair<int, const char*> cases[] = {{12, "C-1"}, {60, "C3"},  {61, "C#3"}, {70, "Bb3"},
                                                 {71, "B3"},  {108, "C7"}, {23, "B-1"}, {42, "F#1"}};
    for (auto [note, name] : cases)
        EXPECT_EQ(NoteNameBox::getNoteName(note), name);

    NoteNameBox box;
    box.showNotes();
    // The ids are the MIDI numbers themselves: notes start at 12, so index 96 is 108, and numbers
    // start at 1, so index 126 is 127.
    EXPECT_EQ(box.getItemId(0), 12);
    EXPECT_EQ(box.getItemText(96), "C7");
    box.showNumbers();
    EXPECT_EQ(box.getItemId(126), 127);
    EXPECT_EQ(box.getItemText(0), "1");
}
