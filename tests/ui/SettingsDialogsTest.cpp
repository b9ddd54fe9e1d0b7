/*
 * Runs the same checks on both settings dialogs: where the OK area lies, and which keys and clicks
 * close the window. Each test builds its dialog from the case's factory and gives it to an
 * invisible-to-desktop window. Closing hides that window and keeps the dialog, so one test can
 * show it again and close it a second way.
 */
#include "SettingsTestSupport.h"
#include "settings/LoopbackWarning.h"
#include "settings/MidiDeviceErrorDialog.h"

#include <gtest/gtest.h>

#include <memory>

using namespace settingstest;

namespace
{
struct Case
{
    const char* name;
    // Returns a new dialog without an owner; setContentOwned() in the fixture takes it over and
    // the window deletes it.
    std::function<OkDialog*()> make;
    juce::Rectangle<float> ok;
};

const Case cases[] = {
    // Loopback: the bottom third (60 px) half as wide (190 px), shrunk by 18 px on every side.
    {"LoopbackWarning", [] { return new LoopbackWarning(); }, {113.0f, 138.0f, 154.0f, 24.0f}},
    // Device error: b = 50, d = 0.2118543 b; centred at 80 % of the height.
    {"MidiDeviceErrorDialog",
     [] { return new MidiDeviceErrorDialog(); },
     {98.092715f, 105.592715f, 153.81457f, 28.81457f}},
};

class SettingsDialogsTest : public testing::TestWithParam<Case>
{
protected:
    SettingsDialogsTest()
    {
        window.setContentOwned(GetParam().make(), true);
        window.setVisible(true);
    }
    OkDialog& dialog() { return *dynamic_cast<OkDialog*>(window.getContentComponent()); }

    // Not on the desktop: the tests run without a display.
    juce::DialogWindow window{"Dialog", juce::Colours::black, true, false};
};

TEST_P(SettingsDialogsTest, PlacesOkAndClosesOnReturnOrOk)
{
    const auto ok = dialog().okArea;
    const auto expected = GetParam().ok;
    // The tolerance allows for float rounding in values such as 50 - 2 x 10.592715 = 28.81457.
    EXPECT_NEAR(ok.getX(), expected.getX(), 1.0e-3f);
    EXPECT_NEAR(ok.getY(), expected.getY(), 1.0e-3f);
    EXPECT_NEAR(ok.getWidth(), expected.getWidth(), 1.0e-3f);
    EXPECT_NEAR(ok.getHeight(), expected.getHeight(), 1.0e-3f);

    EXPECT_FALSE(dialog().keyPressed(juce::KeyPress('x'), &dialog()));
    // The point (2, 2) is far outside the OK area in both cases.
    dialog().mouseUp(mouseAt(dialog(), {2.0f, 2.0f}));
    EXPECT_TRUE(window.isVisible()) << "only OK closes";
    EXPECT_TRUE(dialog().keyPressed(juce::KeyPress(juce::KeyPress::returnKey), &dialog()));
    EXPECT_FALSE(window.isVisible());

    // Return has hidden the window, so it is shown again before the click on OK is tried.
    window.setVisible(true);
    dialog().mouseMove(mouseAt(dialog(), ok.getCentre()));
    EXPECT_TRUE(dialog().okHover);
    dialog().mouseUp(mouseAt(dialog(), ok.getCentre()));
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SettingsDialogsTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& param) { return param.param.name; });
} // namespace
