/*
 * Drives the Transposer editor's buttons and text field and checks what reaches the processor
 * behind it. Changes are also made on the processor, to see that the field follows. The text and
 * the number are checked separately, since a lone minus sign stays as text while counting as 0.
 */
#include "PluginTestSupport.h"
#include "plugins/PlusMinusButton.h"
#include "plugins/Transposer.h"

#include <gtest/gtest.h>

using namespace PluginTestSupport;

namespace
{
struct TransposerEditorTest : testing::Test
{
    // Declared before the editor, which is built on it, and so destroyed after it.
    TransposerProcessor processor{0};
    Transposer editor{processor};
    int edits = 0;

    TransposerEditorTest()
    {
        editor.onParamsChanged = [this] { ++edits; };
    }

    juce::Label& field() { return *find<juce::Label>(editor, "TranspositionField"); }
};
} // namespace

TEST_F(TransposerEditorTest, ButtonsCountFromTheTextsValueAndEachClickIsAnEdit)
{
    auto& plusTwelve = *find<PlusMinusButton>(editor, "+12");
    for (int i = 0; i < 3; ++i)
        click(plusTwelve);
    EXPECT_EQ(processor.getTranspositionText(), "36");
    EXPECT_EQ(field().getText(), "36");
    click(*find<PlusMinusButton>(editor, "-"));
    EXPECT_EQ(processor.getTransposition(), 35) << "the engine follows the buttons";
    EXPECT_EQ(edits, 4);

    // The buttons then start from 0: 0 - 12 gives -12, and + makes it -11.
    processor.setTranspositionText("-");
    EXPECT_EQ(field().getText(), "-") << "the editor shows a change made elsewhere";
    click(*find<PlusMinusButton>(editor, "-12"));
    EXPECT_EQ(processor.getTranspositionText(), "-12");
    click(*find<PlusMinusButton>(editor, "+"));
    EXPECT_EQ(processor.getTranspositionText(), "-11");
}

TEST_F(TransposerEditorTest, TypingTakesDigitsAndMinusUpToThreeAndKeepsTheText)
{
    type(field(), "1a2b3");
    EXPECT_EQ(processor.getTranspositionText(), "123");
    EXPECT_EQ(edits, 1) << "a committed edit is a parameter change";

    type(field(), "-5x7");
    EXPECT_EQ(processor.getTranspositionText(), "-57");
    type(field(), "1234");
    EXPECT_EQ(processor.getTranspositionText(), "123") << "a fourth character is refused";
    type(field(), "-");
    EXPECT_EQ(processor.getTranspositionText(), "-") << "kept as typed";
    EXPECT_EQ(processor.getTransposition(), 0) << "and it counts as 0";

    processor.setParams({{"CurrentTransposition", "7"}});
    EXPECT_EQ(field().getText(), "7");
    // The four typed entries above account for all 4 edits, so setParams added none.
    EXPECT_EQ(edits, 4) << "loading is no user edit";
}
