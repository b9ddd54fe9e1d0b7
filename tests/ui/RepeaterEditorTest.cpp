/*
 * Clicks and types into a Repeater editor and checks that the processor behind it follows, and
 * that a load into the processor shows up in the editor. The controls are looked up by type and
 * text, since a step's button and its slider share the same number. The fixture counts calls of
 * onParamsChanged, which separates what the user does from what a load does.
 */
#include "PluginTestSupport.h"
#include "plugins/CustomTextButton.h"
#include "plugins/PlusMinusButton.h"
#include "plugins/Repeater.h"

#include <gtest/gtest.h>

using namespace PluginTestSupport;

namespace
{
struct RepeaterEditorTest : testing::Test
{
    // Each object is handed the one before it, so the order of declaration matters: the editor is
    // destroyed first, then the processor, then the queue.
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    RepeaterProcessor processor{3, 120, queue};
    Repeater editor{processor};
    int edits = 0;

    RepeaterEditorTest()
    {
        editor.onParamsChanged = [this] { ++edits; };
        editor.setBounds(0, 0, 500, 420);
    }
};
} // namespace

TEST_F(RepeaterEditorTest, ClicksChangeTheRepeaterAndEachIsAnEdit)
{
    click(*find<juce::ToggleButton>(editor, "1/16"));
    // The repeated click changes no setting but still counts as one of the eight edits checked at
    // the end.
    click(*find<juce::ToggleButton>(editor, "1/16"));
    EXPECT_TRUE(find<juce::ToggleButton>(editor, "1/16")->getToggleState()) << "a lit choice stays lit";
    click(*find<juce::ToggleButton>(editor, "Dotted"));
    EXPECT_EQ(processor.getDivision(), 2);
    EXPECT_EQ(processor.getModifier(), 2);

    auto& controllerField = *find<juce::Label>(editor, "VelViaCCEditor");
    click(*find<juce::ToggleButton>(editor, "Dyn. via CC#"));
    EXPECT_TRUE(processor.isVelocityViaController());
    EXPECT_FALSE(find<juce::ToggleButton>(editor, "Dyn. via Key Vel")->getToggleState());
    EXPECT_TRUE(controllerField.isEnabled());
    click(*find<juce::ToggleButton>(editor, "Dyn. via Key Vel"));
    EXPECT_TRUE(processor.isVelocityViaKey());
    EXPECT_FALSE(controllerField.isEnabled());

    // Button texts count from 1 and processor steps from 0, so button "2" is step 1.
    click(*find<CustomTextButton>(editor, "2"));
    EXPECT_FALSE(processor.isStepOn(1));
    EXPECT_FALSE(find<juce::Slider>(editor, "2")->isEnabled()) << "the slider of a step that is off";

    click(*find<juce::ToggleButton>(editor, "Stepper out to CC#"));
    EXPECT_TRUE(processor.isStepperOut());
    EXPECT_TRUE(find<juce::Label>(editor, "CCVelOutEditor")->isEnabled());
    type(*find<juce::Label>(editor, "CCVelOutEditor"), "20x");
    EXPECT_EQ(processor.getOutputControllerText(), "20");
    EXPECT_EQ(edits, 8);
}

TEST_F(RepeaterEditorTest, StepButtonsFollowTheCount)
{
    auto& minus = *find<PlusMinusButton>(editor, "-");
    auto& plus = *find<PlusMinusButton>(editor, "+");
    for (int i = 0; i < 4; ++i)
        click(minus);
    EXPECT_EQ(processor.getNumSteps(), 4);
    EXPECT_EQ(editor.getNumSteps(), 4);
    EXPECT_EQ(find<CustomTextButton>(editor, "5"), nullptr);
    // 40 clicks are more than the 28 steps between 4 and 32, so the count has to stop at its
    // limit. The edits add up to 4 + 40 = 44.
    for (int i = 0; i < 40; ++i)
        click(plus);
    EXPECT_EQ(editor.getNumSteps(), 32);
    EXPECT_EQ(edits, 44) << "every click is an edit, also one that changes nothing";

    // Step_0 in the parameters is the step whose button and slider are called "1".
    processor.setParams(
        {{"BPM", "100"}, {"NumSteps", "3"}, {"Step_0_State", "0"}, {"Step_0_Velocity", "0.25"}});
    EXPECT_EQ(editor.getNumSteps(), 3) << "the editor shows a load";
    EXPECT_FALSE(find<CustomTextButton>(editor, "1")->getToggleState());
    EXPECT_DOUBLE_EQ(find<juce::Slider>(editor, "1")->getValue(), 0.25);
    EXPECT_EQ(find<juce::Label>(editor, "TempoField")->getText(), "100");
    EXPECT_EQ(edits, 44) << "loading is no user edit";
}

TEST_F(RepeaterEditorTest, ATypedTempoIsReportedAsAWholeNumber)
{
    std::vector<int> reported;
    editor.onTempoChanged = [&reported](int t) { reported.push_back(t); };
    auto& field = *find<juce::Label>(editor, "TempoField");
    // The processor keeps the text "9.5" while the callback gets the whole part, 9. Of "1234" only
    // 123 is reported.
    type(field, "9.5");
    EXPECT_EQ(processor.getTempoText(), "9.5");
    type(field, "1234");
    EXPECT_EQ(reported, (std::vector<int>{9, 123}));
    EXPECT_EQ(edits, 2);
}

TEST_F(RepeaterEditorTest, ATempoWithoutANumberKeepsTheLastTempo)
{
    auto& field = *find<juce::Label>(editor, "TempoField");
    // Typed before the callback is installed, so this tempo counts as an edit but does not appear
    // in the reported list.
    type(field, "95");
    std::vector<int> reported;
    editor.onTempoChanged = [&reported](int t) { reported.push_back(t); };
    for (const char* text : {"", ".", "0", "0.0"})
    {
        type(field, text);
        EXPECT_EQ(field.getText(), "95") << "after \"" << text << "\" the field shows the tempo again";
        EXPECT_EQ(processor.getTempoText(), "95") << text;
    }
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(edits, 1) << "only the tempo typed first was an edit";
}
