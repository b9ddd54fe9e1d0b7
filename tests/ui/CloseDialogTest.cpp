/*
 * Checks the quit dialog's layout, keys, clicks and hover colour without a display. The fixture
 * puts the dialog in a hidden-from-desktop window and counts calls of onYes; tests call the
 * dialog's handlers directly, then look at that count, at the window's visibility or at a painted
 * snapshot.
 */
#include "app/CloseDialog.h"

#include <gtest/gtest.h>

namespace
{
class CloseDialogTest : public testing::Test
{
protected:
    CloseDialogTest()
    {
        dialog.onYes = [this] { ++yesCount; };
        window.setContentNonOwned(&dialog, true);
        window.setVisible(true);
    }

    // The window does not own the dialog, so it is detached here while both members still exist.
    ~CloseDialogTest() override { window.clearContentComponent(); }

    // Names the dialog as both event and original component, so positions are in the dialog's own
    // coordinates.
    juce::MouseEvent mouseAt(juce::Point<float> position)
    {
        return {juce::Desktop::getInstance().getMainMouseSource(),
                position,
                juce::ModifierKeys(),
                juce::MouseInputSource::defaultPressure,
                0.0f,
                0.0f,
                0.0f,
                0.0f,
                &dialog,
                &dialog,
                juce::Time::getCurrentTime(),
                position,
                juce::Time::getCurrentTime(),
                1,
                false};
    }

    // Declared before the window that refers to it, and so destroyed after it.
    CloseDialog dialog;
    // Not on the desktop: the tests run without a display.
    juce::DialogWindow window{"Quit Marvolanto?", juce::Colour(0xff13161a), true, false};
    int yesCount = 0;
};

TEST_F(CloseDialogTest, PlacesNoLeftAndYesRightInTheBottomThird)
{
    ASSERT_EQ(dialog.getBounds().getWidth(), 300);
    ASSERT_EQ(dialog.getBounds().getHeight(), 150);
    // b = 49.95, inset = 0.2118543 b = 10.58212
    const float tolerance = 1.0e-3f;
    // Each half is 150 wide: Yes starts at 150 + inset, and both are 150 - 2 x inset = 128.83576
    // wide. The top is 150 - b + inset = 110.63212.
    EXPECT_NEAR(dialog.noArea.getX(), 10.58212f, tolerance);
    EXPECT_NEAR(dialog.yesArea.getX(), 160.58212f, tolerance);
    for (const auto& area : {dialog.noArea, dialog.yesArea})
    {
        EXPECT_NEAR(area.getY(), 110.63212f, tolerance);
        EXPECT_NEAR(area.getWidth(), 128.83576f, tolerance);
        EXPECT_NEAR(area.getHeight(), 28.78576f, tolerance);
    }
}

TEST_F(CloseDialogTest, OnlyReturnAnswersYes)
{
    struct Case
    {
        juce::KeyPress key;
        bool handled;
    };
    // Return has to come last: it hides the window and raises the count, and nothing resets them
    // between cases.
    for (const auto& c :
         {Case{juce::KeyPress('a'), false}, Case{juce::KeyPress(juce::KeyPress::escapeKey), false},
          Case{juce::KeyPress(juce::KeyPress::spaceKey), false},
          Case{juce::KeyPress(juce::KeyPress::returnKey), true}})
    {
        SCOPED_TRACE(c.key.getTextDescription());
        EXPECT_EQ(dialog.keyPressed(c.key, &dialog), c.handled);
        EXPECT_EQ(yesCount, c.handled ? 1 : 0);
        EXPECT_EQ(window.isVisible(), !c.handled);
    }
}

TEST_F(CloseDialogTest, ReleasingOverAnAnswerClosesTheWindow)
{
    struct Case
    {
        juce::Point<float> position;
        int yes;
        bool closed;
    };
    // At y = 125 the answers cover about 10.6 to 139.4 and 160.6 to 289.4, so x = 150 falls in the
    // gap between them, and y = 60 lies above both.
    for (const auto& c : {Case{{150.0f, 60.0f}, 0, false}, Case{{150.0f, 125.0f}, 0, false},
                          Case{{60.0f, 125.0f}, 0, true}, Case{{220.0f, 125.0f}, 1, true}})
    {
        SCOPED_TRACE(c.position.toString());
        yesCount = 0;
        window.setVisible(true);
        dialog.mouseUp(mouseAt(c.position));
        EXPECT_EQ(yesCount, c.yes);
        EXPECT_EQ(!window.isVisible(), c.closed);
    }
}

TEST_F(CloseDialogTest, HoveredAnswerTurnsBlue)
{
    dialog.mouseMove(mouseAt(dialog.yesArea.getCentre()));
    EXPECT_TRUE(dialog.yesHover);
    EXPECT_FALSE(dialog.noHover);

    const auto image = dialog.createComponentSnapshot(dialog.getLocalBounds());
    const auto probe = [&](juce::Rectangle<float> area)
    { return image.getPixelAt((int)area.getX() + 6, (int)area.getCentreY()); };
    EXPECT_EQ(probe(dialog.yesArea), juce::Colour(0xff3281f0));
    EXPECT_EQ(probe(dialog.noArea), juce::Colour(0xff484a4e));
}
} // namespace
