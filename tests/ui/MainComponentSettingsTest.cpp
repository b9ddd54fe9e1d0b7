#include "SettingsTestSupport.h"
#include "app/MainComponent.h"

#include <gtest/gtest.h>

using namespace settingstest;
using Value = SettingsState::Value;

namespace
{
ApplicationState::Options withoutBusOrDevices()
{
    ApplicationState::Options options;
    options.engine.libraryFileName = "libbmidilib2-absent.so";
    options.inputs.libraryFileName = options.engine.libraryFileName;
    options.inputs.includeSystemDevices = false;
    return options;
}

/** The main component in a window of its own (not on the desktop: there is no display), whose
    user area is then the common 1920 x 1040. */
class MainComponentSettingsTest : public testing::Test
{
protected:
    MainComponentSettingsTest()
    {
        window.setContentNonOwned(&main, true);
        runMessageLoop(); // the first layout waits for the window
    }
    ~MainComponentSettingsTest() override { window.clearContentComponent(); }

    ApplicationState state{withoutBusOrDevices()};
    SettingsState& settings = state.getSettings();
    MainComponent main{state};
    juce::ResizableWindow window{"Marvolanto", false};
};

TEST_F(MainComponentSettingsTest, TheWindowSizeGoesBothWaysWithoutCreeping)
{
    settings.setWindowSize(0.6, 0.7);
    EXPECT_EQ(main.getWidth(), 1152);
    EXPECT_EQ(main.getHeight(), 728);

    // 965 / 1920 x 1920 comes back as 964.99...: the component keeps the size it was given.
    for (auto [width, height] : {std::pair{965, 601}, std::pair{1337, 999}, std::pair{960, 568}})
    {
        main.setSize(width, height);
        EXPECT_EQ(main.getWidth(), width);
        EXPECT_EQ(main.getHeight(), height);
        EXPECT_DOUBLE_EQ(settings.getWindowWidthFraction(), width / 1920.0);
        EXPECT_DOUBLE_EQ(settings.getWindowHeightFraction(), height / 1040.0);
    }
}

TEST_F(MainComponentSettingsTest, TheLayoutFollowsTheZoomSetting)
{
    main.setSize(1200, 800);
    EXPECT_EQ(main.getMenuBar().getHeight(), MainComponent::menuBarHeight(1.0, 1040, 800));
    settings.set(Value::zoom, 2.0);
    EXPECT_EQ(main.getMenuBar().getHeight(), MainComponent::menuBarHeight(2.0, 1040, 800));
}

TEST_F(MainComponentSettingsTest, TheSettingsButtonOpensThePageAndEscapeClosesIt)
{
    auto& page = main.getSettingsPage();
    auto& button = main.getMenuBar().settingsButton;
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(page.isVisible());

    button.triggerClick();
    runMessageLoop();
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(page.getBounds(), main.getLocalBounds());

    // The page holds the keyboard focus while it is open.
    EXPECT_TRUE(page.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(page.isVisible());
    EXPECT_FALSE(button.getToggleState());
    EXPECT_TRUE(state.getControls().isPowerOn()) << "Escape closed the page and nothing else";

    button.triggerClick();
    runMessageLoop();
    page.getCloseButton().triggerClick();
    runMessageLoop();
    EXPECT_FALSE(page.isVisible());
    EXPECT_FALSE(button.getToggleState()) << "the page's own close switches the button off";
}
} // namespace
