/*
 * Checks that a transposition given as text shifts note numbers, wrapping them within 0 to 127,
 * while other messages pass unchanged. The fixture registers itself as a listener of the processor
 * it owns and counts announcements, so a test can tell a real change of the text from a repeated
 * one. Messages go through processMessage, which rewrites them in place, and the helpers return
 * what it left.
 */
#include "engine/TransposerProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct TransposerTest : testing::Test, PluginProcessor::Listener
{
    TransposerProcessor transposer{0};
    int announced = 0;

    TransposerTest() { transposer.addListener(this); }
    ~TransposerTest() override { transposer.removeListener(this); }
    void parametersChanged(PluginProcessor&) override { ++announced; }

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
    // The sum wraps in both directions: 120 + 12 = 132 becomes 4, 5 - 12 = -7 becomes 121, and 999
    // becomes 103 once seven times 128 is taken off. Text without a number shifts by 0.
    const Case cases[] = {{"0", 60, 60},   {"12", 60, 72},  {"12", 120, 4}, {"-12", 5, 121}, {"-128", 7, 7},
                          {"999", 0, 103}, {"-999", 0, 25}, {"-", 60, 60},  {"", 60, 60}};
    for (auto& c : cases)
    {
        transposer.setTranspositionText(c.transposition);
        EXPECT_EQ(noteOn(c.note), c.expected) << c.transposition << " on " << c.note;
        EXPECT_EQ(noteOff(c.note), c.expected) << "its note-off";
    }

    transposer.setTranspositionText("12");
    const auto on = through(juce::MidiMessage::noteOn(5, 60, (juce::uint8)33));
    EXPECT_EQ(on.getChannel(), 5);
    EXPECT_EQ(on.getVelocity(), 33);
    const auto cc = through(juce::MidiMessage::controllerEvent(1, 60, 70));
    EXPECT_EQ(cc.getControllerNumber(), 60);
    EXPECT_EQ(cc.getControllerValue(), 70);
    EXPECT_EQ(through(juce::MidiMessage::pitchWheel(1, 9000)).getPitchWheelValue(), 9000);
}

TEST_F(TransposerTest, ParamsKeepTheTextAndReadBackItsNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "0"}, {"-24", "-24"}, {"12abc", "12"}, {"-", "0"}};
    for (auto [stored, loaded] : cases)
    {
        // The first entry's value is loaded although its name is not the one getParams writes, and
        // the second entry is ignored: position counts here, not the name.
        transposer.setParams({{"SomeOtherName", stored}, {"Ignored", "5"}});
        EXPECT_EQ(transposer.getTranspositionText(), loaded) << "stored \"" << stored << "\"";
    }
    transposer.setTranspositionText("-");
    const auto params = transposer.getParams();
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params[0].name, "CurrentTransposition");
    EXPECT_EQ(params[0].value, "-") << "saved as the user left it";
    EXPECT_EQ(transposer.getTransposition(), 0);

    // Setting "-" above was itself a change, so the count starts again here.
    announced = 0;
    transposer.setTranspositionText("-");
    EXPECT_EQ(announced, 0) << "an unchanged text is no change";
    transposer.setParams({});
    EXPECT_EQ(transposer.getTranspositionText(), "0") << "an empty list reads as empty text";
    EXPECT_EQ(announced, 1);
}
