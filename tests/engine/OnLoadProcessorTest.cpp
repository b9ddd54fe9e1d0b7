/*
 * Loads settings into a Trigger and records what it sends, both at once and later from a delay
 * queue that the tests step by hand. A message sent directly arrives through the Trigger's own
 * callback; one that leaves the queue after the Trigger has been removed arrives through the
 * chain's callback. Both add to the same list with the current tick, so a test sees one time line
 * whichever way a message came. Loading parameters already triggers, so a test that wants a clean
 * list clears it after loading.
 */
#include "engine/OnLoadProcessor.h"
#include "PluginSends.h"
#include "engine/PluginChains.h"

#include <gtest/gtest.h>

using namespace PluginSends;

namespace
{
// One row as it is saved, in text. The note and velocity are positions in a list and not MIDI
// values, and "-1" means nothing is selected.
struct RowSetting
{
    int row;
    const char* state;
    const char* controllerMode;
    const char* note;
    const char* velocity;
};

/** A Trigger on its own queue, time stepped, whose sends are recorded with the tick they left on
    (0: at once, while its parameters were taken over). */
struct TriggerTest : testing::Test
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    PluginChains chains;
    std::vector<Sent> sent;
    int tick = 0;
    // Declared last because make() uses the queue and the chains, and members are initialized in
    // the order they are declared.
    std::unique_ptr<OnLoadProcessor> trigger = make();

    TriggerTest()
    {
        // What the Trigger queued and still comes after it has left the chain.
        chains.onPluginSend = [this](const juce::MidiMessage& m, int row)
        {
            EXPECT_EQ(row, 5);
            sent.push_back({tick, m});
        };
    }
    ~TriggerTest() override { remove(); }

    std::unique_ptr<OnLoadProcessor> make()
    {
        auto t = std::make_unique<OnLoadProcessor>(5, queue);
        t->onSend = [this](juce::MidiMessage& m, int row)
        {
            EXPECT_EQ(row, 5);
            sent.push_back({tick, m});
        };
        // Row 5, slot 2. The chain gets a plain pointer and the test keeps ownership, which is why
        // remove() must empty the slot before it destroys the Trigger.
        chains.replace(5, 2, t.get());
        return t;
    }

    void remove()
    {
        chains.replace(5, 2, nullptr);
        trigger.reset();
    }

    /** Loads the rows' settings (every other row as a new Trigger has it), which triggers. */
    void load(std::initializer_list<RowSetting> rows)
    {
        // A fresh Trigger supplies the names and the defaults, so rows that are not listed are
        // reset and keep nothing from an earlier load.
        auto params = OnLoadProcessor(0, queue).getParams();
        ParamList changed;
        for (int i = 0; i < params.size(); ++i)
        {
            auto value = params[i].value;
            for (auto& r : rows)
            {
                const char* values[] = {r.state, r.controllerMode, r.note, r.velocity, "Mine"};
                // There are five parameters to a row: index 11 is row 2 (11 / 5), second value (11
                // % 5 = 1), the controller mode.
                if (i / 5 == r.row)
                    value = values[i % 5];
            }
            changed.add(params[i].name, value);
        }
        // Set before the parameters are taken over, as the messages sent during that call are
        // recorded with tick 0.
        tick = 0;
        trigger->setParams(changed);
    }

    void runFor(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            // Counted before the queue is stepped, so a message that leaves on the first step is
            // recorded with tick 1.
            ++tick;
            queue.hiResTimerCallback();
        }
    }

    static juce::String describe(const juce::MidiMessage& m) { return m.getDescription(); }
};
} // namespace

TEST_F(TriggerTest, ANewTriggersParams)
{
    const auto params = trigger->getParams();
    // Eight rows of five values.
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

TEST_F(TriggerTest, EachEnabledCompleteRowSendsItsMessageInRowOrder)
{
    struct Case
    {
        RowSetting setting;
        juce::MidiMessage expected;
    };
    // Note position p plays note p + 12 and velocity position v sends v + 1, so 48 and 0 give note
    // 60 at velocity 1. In controller mode position 6 is controller 7, and 63 sends the value 64.
    // Position 200 gives 212, which is cut to seven bits: note 84.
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
        ASSERT_FALSE(sent.empty()) << c.setting.note << "/" << c.setting.velocity;
        EXPECT_EQ(describe(sent[0].message), describe(c.expected)) << "sent at once, straight to the port";
        EXPECT_EQ(sent[0].tick, 0);
        // Lets the note-off of this case leave now, so that it can't turn up in the list of the
        // next one.
        runFor(40);
    }

    sent.clear();
    load({{0, "0", "0", "10", "10"},
          {1, "1", "0", "-1", "10"},
          {2, "1", "0", "10", "-1"},
          {3, "1", "1", "6", "63"},
          {6, "1", "0", "0", "99"}});
    ASSERT_EQ(sent.size(), 2u) << "a disabled row and rows lacking a note or velocity send nothing";
    EXPECT_TRUE(sent[0].message.isController());
    EXPECT_TRUE(sent[1].message.isNoteOn());
}

TEST_F(TriggerTest, NotesEndOnThe10thTickAndNothingElseFollows)
{
    load({{0, "1", "0", "0", "99"}, {4, "1", "1", "6", "63"}});
    runFor(100);
    ASSERT_EQ(sent.size(), 3u) << "no All Notes Off, which would end what the player starts meanwhile";

    EXPECT_TRUE(sent[0].message.isNoteOn());
    EXPECT_TRUE(sent[1].message.isController());

    const auto& noteOff = sent[2].message;
    // A real note-off status is required here, not a note-on with velocity 0, which JUCE would
    // also report as a note-off.
    EXPECT_EQ(noteOff.getRawData()[0], 0x80);
    EXPECT_EQ(noteOff.getNoteNumber(), 12);
    EXPECT_EQ(noteOff.getVelocity(), 127);
    EXPECT_EQ(sent[2].tick, 10);

    sent.clear();
    tick = 0;
    trigger->trigger();
    runFor(100);
    EXPECT_EQ(sent.size(), 3u) << "triggering again sends again";
}

TEST_F(TriggerTest, ATriggerGoneBeforeItsNoteEndsStillEndsItOnTime)
{
    load({{0, "1", "0", "0", "99"}});
    runFor(5);
    // Half-way through the note. The note-off is already in the queue, and with the Trigger gone
    // it comes out through the chain's callback, still on tick 10.
    remove();
    runFor(60);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[1].message.isNoteOff());
    EXPECT_EQ(sent[1].tick, 10);

    trigger = make();
    sent.clear();
    tick = 0;
    load({{0, "1", "0", "0", "99"}});
    remove(); // gone at once
    runFor(60);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[1].message.isNoteOff());
    EXPECT_EQ(sent[1].tick, 10);
}

// Without a callback for the note-on there must be no note-off waiting either, as it would end a
// note that never began.
TEST_F(TriggerTest, WithoutAPortNothingIsSentOrScheduled)
{
    trigger->onSend = nullptr;
    load({{0, "1", "0", "0", "99"}});
    EXPECT_EQ(queue.getNumWaiting(), 0);
}

TEST_F(TriggerTest, SwitchingTheListKeepsThePositionNotTheValue)
{
    load({{2, "1", "0", "48", "9"}});
    EXPECT_EQ(trigger->getRow(2).notePosition, 48);

    trigger->setRowControllerMode(2, true);
    EXPECT_EQ(trigger->getRow(2).notePosition, 48);
    const auto params = trigger->getParams();
    EXPECT_EQ(params[11].value, "1") << params[11].name;
    EXPECT_EQ(params[12].value, "48") << params[12].name;

    sent.clear();
    trigger->trigger();
    ASSERT_FALSE(sent.empty());
    // The same position 48 that was note 60 is now controller 49, and velocity position 9 sends
    // the value 10.
    EXPECT_EQ(describe(sent[0].message), describe(juce::MidiMessage::controllerEvent(1, 49, 10)));

    // Controller 120 has no note: nothing is selected in the note list, but the stored position
    // is still what the row plays and saves.
    trigger->selectRowNote(2, 119);
    trigger->setRowControllerMode(2, false);
    EXPECT_EQ(trigger->getRow(2).notePosition, -1);
    EXPECT_EQ(trigger->getParams()[12].value, "119");
    sent.clear();
    trigger->trigger();
    ASSERT_FALSE(sent.empty());
    // 119 + 12 is 131, which leaves note 3 in seven bits.
    EXPECT_EQ(sent[0].message.getNoteNumber(), (119 + 12) & 0x7f);

    trigger->setRowEnabled(2, false);
    EXPECT_EQ(trigger->getParams()[10].value, "0");
}
