/*
 * Sends MIDI messages through a Transposer and checks the note numbers that come out, along with
 * the text held in its field and its parameters. Most tests set the transposition by loading a
 * parameter, by writing the field silently or by simulated clicks and typing, then play notes. The
 * order of messages matters, because a note-on leaves behind a shift that its note-off uses up.
 */
#include "plugins/Transposer.h"
#include "PluginTestSupport.h"
#include "plugins/PlusMinusButton.h"

#include <gtest/gtest.h>

using namespace PluginTestSupport;

namespace
{
struct TransposerTest : testing::Test
{
    Transposer transposer{0};
    int paramChanges = 0;

    TransposerTest()
    {
        transposer.onParamsChanged = [this] { ++paramChanges; };
    }

    juce::Label& field() { return *find<juce::Label>(transposer, "TranspositionField"); }
    juce::String text() { return transposer.getParams()[0].value; }
    void setTransposition(const juce::String& value)
    {
        transposer.setParams({{"CurrentTransposition", value}});
    }

    // Takes the message by value because processMessage changes it in place; the caller's copy
    // stays as it was and the changed one is returned.
    juce::MidiMessage through(juce::MidiMessage m)
    {
        EXPECT_TRUE(transposer.processMessage(m)) << "the Transposer never swallows";
        return m;
    }
    int noteOn(int note, int channel = 1)
    {
        return through(juce::MidiMessage::noteOn(channel, note, (juce::uint8)90)).getNoteNumber();
    }
    int noteOff(int note, int channel = 1)
    {
        return through(juce::MidiMessage::noteOff(channel, note)).getNoteNumber();
    }
};
} // namespace

TEST_F(TransposerTest, ShiftsNotesModulo128AndLeavesEverythingElse)
{
    struct Case
    {
        const char* transposition;
        int note;
        int expected;
    };
    // The sum wraps into 0 to 127 in both directions: 120 + 12 = 132 gives 4, 5 - 12 = -7 gives
    // 121, 999 leaves 103 after 7 * 128, and -999 + 8 * 128 gives 25. A lone minus and an empty
    // text shift by 0.
    const Case cases[] = {{"0", 60, 60},   {"12", 60, 72},  {"12", 120, 4}, {"-12", 5, 121}, {"-128", 7, 7},
                          {"999", 0, 103}, {"-999", 0, 25}, {"-", 60, 60},  {"", 60, 60}};
    for (auto& c : cases)
    {
        // No notification is sent, yet the next note must already use the new text.
        field().setText(c.transposition, juce::dontSendNotification);
        EXPECT_EQ(noteOn(c.note), c.expected) << c.transposition << " on " << c.note;
        // Releasing the note also clears its remembered shift, so the next case starts fresh.
        EXPECT_EQ(noteOff(c.note), c.expected) << "its note-off";
    }

    field().setText("12", juce::dontSendNotification);
    const auto on = through(juce::MidiMessage::noteOn(5, 60, (juce::uint8)33));
    EXPECT_EQ(on.getChannel(), 5);
    EXPECT_EQ(on.getVelocity(), 33);
    // The controller number equals a note number used above, so a shift applied to the wrong kind
    // of message would show as 72.
    const auto cc = through(juce::MidiMessage::controllerEvent(1, 60, 70));
    EXPECT_EQ(cc.getControllerNumber(), 60);
    EXPECT_EQ(cc.getControllerValue(), 70);
    EXPECT_EQ(through(juce::MidiMessage::pitchWheel(1, 9000)).getPitchWheelValue(), 9000);
}

TEST_F(TransposerTest, ANoteOffGetsTheShiftItsNoteOnGot)
{
    EXPECT_EQ(noteOn(60), 60);
    setTransposition("12");
    EXPECT_EQ(noteOff(60), 60) << "note 60 is the one sounding";
    EXPECT_EQ(noteOff(60), 72) << "forgotten once released: a stray note-off takes the current shift";

    // Both channels hold note 62 at 62 + 12 = 74 when the transposition drops to -1. Releasing
    // channel 2 must leave channel 1's remembered shift alone.
    EXPECT_EQ(noteOn(62, 1), 74);
    EXPECT_EQ(noteOn(62, 2), 74);
    setTransposition("-1");
    EXPECT_EQ(through(juce::MidiMessage::noteOn(2, 62, (juce::uint8)0)).getNoteNumber(), 74)
        << "a note-on with velocity 0 is that note's note-off";
    EXPECT_EQ(noteOn(62, 2), 61) << "and a new note-on takes the current shift";
    EXPECT_EQ(noteOff(62, 1), 74) << "each channel remembers its own";
    EXPECT_EQ(noteOff(62, 2), 61);
}

TEST_F(TransposerTest, ButtonsCountFromTheTextsValue)
{
    auto& plusTwelve = *find<PlusMinusButton>(transposer, "+12");
    for (int i = 0; i < 3; ++i)
        click(plusTwelve);
    EXPECT_EQ(text(), "36");
    click(*find<PlusMinusButton>(transposer, "-"));
    EXPECT_EQ(text(), "35");
    EXPECT_EQ(paramChanges, 4);
    EXPECT_EQ(noteOn(60), 95) << "the engine follows the buttons";

    field().setText("-", juce::dontSendNotification);
    click(*find<PlusMinusButton>(transposer, "-12"));
    EXPECT_EQ(text(), "-12");
    click(*find<PlusMinusButton>(transposer, "+"));
    EXPECT_EQ(text(), "-11");
}

TEST_F(TransposerTest, TypingTakesDigitsAndMinusUpToThreeAndKeepsTheText)
{
    type(field(), "1a2b3");
    EXPECT_EQ(text(), "123");
    EXPECT_EQ(paramChanges, 1) << "a committed edit is a parameter change";
    EXPECT_EQ(noteOn(10), (10 + 123) % 128);

    type(field(), "-5x7");
    EXPECT_EQ(text(), "-57");
    type(field(), "1234");
    EXPECT_EQ(text(), "123") << "a fourth character is refused";
    type(field(), "-");
    EXPECT_EQ(text(), "-") << "kept as typed";
    EXPECT_EQ(noteOn(70), 70) << "and it counts as 0";
}

TEST_F(TransposerTest, ParamsKeepTheTextAndReadBackItsNumber)
{
    // The value is taken from the first parameter whatever its name, and the second is ignored.
    // Loading turns the text into its leading number, so "12abc" becomes "12" and a lone minus
    // becomes "0".
    const std::pair<const char*, const char*> cases[] = {
        {"", "0"}, {"-24", "-24"}, {"12abc", "12"}, {"-", "0"}};
    for (auto [stored, loaded] : cases)
    {
        transposer.setParams({{"SomeOtherName", stored}, {"Ignored", "5"}});
        EXPECT_EQ(text(), loaded) << "stored \"" << stored << "\"";
    }
    field().setText("-", juce::dontSendNotification);
    const auto params = transposer.getParams();
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params[0].name, "CurrentTransposition");
    EXPECT_EQ(params[0].value, "-") << "saved as the user left it";
    EXPECT_EQ(paramChanges, 0) << "loading is no user edit";
}
