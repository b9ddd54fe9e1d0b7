/*
 * Tests the menu bar against the controls it shows. The fixture listens to the controls and to the
 * bar's settings callback, and records pages and switches in the order in which they arrive. Tests
 * then act from either side, by clicking buttons or by changing the controls, and compare button
 * states and records. The last two tests check the button positions and a few drawn pixels for the
 * fixed size of 1000 x 60.
 */
#include "app/MenuBar.h"
#include "lookandfeel/OstrelColour.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class MenuBarTest : public testing::Test, private MainControls::Listener
{
protected:
    MenuBarTest()
    {
        // The members are already built here, so only what happens after construction is recorded.
        controls.addListener(this);
        menuBar.onSettings = [this](bool on) { switches.push_back({"settings", on}); };
        menuBar.setBounds(0, 0, 1000, 60);
    }
    // The controls are a member and are destroyed after this body, so the fixture can still sign
    // off from them.
    ~MenuBarTest() override { controls.removeListener(this); }

    void pageSelected(int page) override { pages.push_back(page); }
    void powerSwitched(bool on) override { switches.push_back({"power", on}); }
    void bypassSwitched(bool on) override { switches.push_back({"bypass", on}); }

    // Clicks are delivered through the message loop, as a user's are.
    static void click(juce::Button& button)
    {
        button.triggerClick();
        // triggerClick only posts the click. Without running the loop, the checks after it would
        // see the old state.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    // Declared before the bar, which is given a reference to it, and so destroyed after it.
    MainControls controls;
    MenuBar menuBar{controls};
    std::vector<int> pages;
    // Power and bypass come from the controls and settings from the bar's callback. One shared
    // list keeps the order between them.
    std::vector<std::pair<juce::String, bool>> switches;
};

TEST_F(MenuBarTest, StartsWithPowerOnAndEverythingElseOff)
{
    EXPECT_TRUE(menuBar.powerButton.getToggleState());
    EXPECT_FALSE(menuBar.bypassButton.getToggleState());
    EXPECT_FALSE(menuBar.settingsButton.getToggleState());
    EXPECT_TRUE(switches.empty());
}

TEST_F(MenuBarTest, SetPageShowsThePageAndReportsItOnce)
{
    // reported holds the pages announced by this step alone, as the record is cleared after each
    // one.
    struct Case
    {
        int page;
        bool orchestrate;
        bool perform;
        std::vector<int> reported;
    };
    // Starting from page 1, so that every step changes or keeps something visible.
    menuBar.setPage(1);
    pages.clear();
    // Each step starts from the page the one before has left. Pages 2 and -1 do not exist: they
    // report nothing and leave the buttons as they were. The last step asks for page 1 while it is
    // shown, and that is still reported.
    for (const auto& c : {Case{0, true, false, {0}}, Case{2, true, false, {}}, Case{1, false, true, {1}},
                          Case{-1, false, true, {}}, Case{1, false, true, {1}}})
    {
        SCOPED_TRACE(c.page);
        menuBar.setPage(c.page);
        EXPECT_EQ(menuBar.orchestrateButton.getToggleState(), c.orchestrate);
        EXPECT_EQ(menuBar.performButton.getToggleState(), c.perform);
        EXPECT_EQ(pages, c.reported);
        pages.clear();
    }
    EXPECT_TRUE(switches.empty());
}

TEST_F(MenuBarTest, ClickingAPageButtonSelectsItsPageEvenWhenAlreadyShown)
{
    click(menuBar.performButton);
    click(menuBar.performButton);
    // The second click must not switch the lit button off, as an ordinary toggle would.
    EXPECT_TRUE(menuBar.performButton.getToggleState());
    EXPECT_FALSE(menuBar.orchestrateButton.getToggleState());
    click(menuBar.orchestrateButton);
    EXPECT_TRUE(menuBar.orchestrateButton.getToggleState());
    EXPECT_FALSE(menuBar.performButton.getToggleState());
    EXPECT_EQ(pages, (std::vector<int>{1, 1, 0}));
}

TEST_F(MenuBarTest, ClickingASwitchReportsItsNewState)
{
    click(menuBar.powerButton);
    click(menuBar.bypassButton);
    click(menuBar.settingsButton);
    click(menuBar.bypassButton);
    // Power starts on, so its first click reports false. Bypass starts off and is clicked twice,
    // which gives true and then false, with settings in between.
    const std::vector<std::pair<juce::String, bool>> expected{
        {"power", false}, {"bypass", true}, {"settings", true}, {"bypass", false}};
    EXPECT_EQ(switches, expected);
}

TEST_F(MenuBarTest, ShowsTheControlsHoweverTheyChange)
{
    controls.setPower(false);
    controls.setBypass(true);
    controls.setPage(MainControls::performPage);
    EXPECT_FALSE(menuBar.powerButton.getToggleState());
    EXPECT_TRUE(menuBar.bypassButton.getToggleState());
    EXPECT_TRUE(menuBar.performButton.getToggleState());
    EXPECT_FALSE(menuBar.orchestrateButton.getToggleState());

    // Built after the changes, so it can only know them by reading the controls, not from a
    // notification.
    MenuBar second(controls);
    EXPECT_FALSE(second.powerButton.getToggleState()) << "a new view shows the controls as they are";
    EXPECT_TRUE(second.performButton.getToggleState());
}

TEST_F(MenuBarTest, LaysButtonsOutFromItsHeight)
{
    // h = 60: s = 40.2, m = 9.9; the page pair (7.4 s wide) is centred on x = 500.
    EXPECT_EQ(menuBar.powerButton.getBounds(), juce::Rectangle<int>(10, 10, 40, 40));
    EXPECT_EQ(menuBar.bypassButton.getBounds(), juce::Rectangle<int>(60, 10, 125, 40));
    EXPECT_EQ(menuBar.settingsButton.getBounds(), juce::Rectangle<int>(854, 10, 133, 40));
    // The pair is 7.4 x 40.2 = 297.48 wide and runs from 351.26 to 648.74. Rounded, that is 351 to
    // 649, and the two buttons meet at 520 without a gap.
    EXPECT_EQ(menuBar.orchestrateButton.getBounds(), juce::Rectangle<int>(351, 12, 169, 36));
    EXPECT_EQ(menuBar.performButton.getBounds(), juce::Rectangle<int>(520, 12, 129, 36));
    // The update strip: 33 % of h high at the top edge, six times as wide, ending 10 px left of
    // the settings button.
    EXPECT_EQ(menuBar.updateChecker.getBounds(), juce::Rectangle<int>(725, 0, 119, 20));
}

TEST_F(MenuBarTest, DrawsThePagePillOnTheBarColour)
{
    menuBar.setPage(0);
    const auto image = menuBar.createComponentSnapshot(menuBar.getLocalBounds());
    // x = 300 lies between the bypass button, which ends at 185, and the pill, which starts at
    // 351, so only the bar's background is there.
    EXPECT_EQ(image.getPixelAt(300, 30), juce::Colour(0xff24272b));
    // Inside the pill, at the edge of the page not shown, where no caption is drawn.
    const auto perform = menuBar.performButton.getBounds();
    EXPECT_EQ(image.getPixelAt(perform.getRight() - 3, perform.getCentreY()), juce::Colour(0xff484a4e));
    // Page 0 is shown, so this half of the pill carries the highlight colour.
    const auto orchestrate = menuBar.orchestrateButton.getBounds();
    EXPECT_EQ(image.getPixelAt(orchestrate.getX() + 8, orchestrate.getCentreY()),
              OstrelColour::getInstance()->highlight());
}
} // namespace
