/*
 * Exercises the settings page from both sides: values typed, dragged or clicked on the page must
 * reach SettingsState, and values set there must show on the page. The fixture puts the page into
 * a window that is not on the desktop, because the panel's size comes from that window's limits.
 * Closing and the loopback warning are replaced by counters. Tests call layOut() themselves, as
 * one of them needs the page in its state before any layout. Posted clicks take effect in
 * runMessageLoop().
 */
#include "settings/SettingsComponent.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

using namespace settingstest;
using Value = SettingsState::Value;

namespace
{
class SettingsComponentTest : public testing::Test
{
protected:
    SettingsComponentTest()
    {
        // The page takes its size from the window's limits, as it does in the program.
        window.setResizeLimits(960, 568, 4000, 4000);
        // The content gets its size first because the second argument of setContentNonOwned()
        // makes the window fit itself to the content.
        content.setSize(960, 568);
        window.setContentNonOwned(&content, true);
        content.addAndMakeVisible(page);
        page.onClose = [this] { ++closeRequests; };
        // Replacing the callback lets the tests count warnings without a dialog being opened.
        page.getLoopbackItem().showWarning = [this](SelectableItem&) { ++warnings; };
    }

    // Detaches the content while window and content both still exist. The members then go in
    // reverse order: page, window, content.
    ~SettingsComponentTest() override { window.clearContentComponent(); }

    // The defaults equal the window's minimum size. Until this is called the page has no bounds.
    void layOut(int width = 960, int height = 568) { page.setBounds(0, 0, width, height); }

    /** Types into a value box as the player does: the editor's filter sees every character. */
    void type(Value value, const juce::String& text)
    {
        auto& box = page.getValueBox(value);
        // The open editor is filled through insertTextAtCaret(), which applies the input filter;
        // setting the label's text would bypass it. selectAll() makes the new text replace the
        // old, and hideEditor(false) commits it instead of discarding it. A failing ASSERT_NE
        // leaves only this helper, not the calling test.
        box.showEditor();
        auto* editor = box.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        editor->insertTextAtCaret(text);
        box.hideEditor(false);
    }

    EngineSettings engine;
    SettingsState settings{engine};
    InputSelection selection;
    juce::Component content;
    // Not on the desktop: the tests run without a display.
    juce::ResizableWindow window{"Marvolanto", false};
    SettingsComponent page{settings, selection};
    int closeRequests = 0;
    int warnings = 0;
};

TEST_F(SettingsComponentTest, TypedValuesAreTakenAsTheSliderTakesThem)
{
    layOut();
    struct Case
    {
        Value value;
        const char* typed;
        double expected;
        const char* shown;
    };
    // The cases run in order on one page and build on each other: the second row needs the 100
    // left by the first. Typed text is filtered, limited to the slider's range and rounded to its
    // step, so 5000 becomes 100 and 0.333 becomes 0.33. Text without a number ends up as 100 for
    // memoryResetTime and 10 for waitTime.
    const Case cases[] = {
        {Value::waitTime, "5000", 100.0, "100"},
        {Value::waitTime, "5000", 100.0, "100"}, // already 100: the box shows it again all the same
        {Value::noteTiming, "0.333", 0.33, "0.33"},
        {Value::memoryResetTime, "abc", 100.0, "100"}, // nothing passes the filter: not a number
        {Value::waitTime, ".", 10.0, "10"},
        {Value::zoom, "1.2345678", 1.234, "1.234"}, // at most five characters
        {Value::ccValue, "0.35", 0.35, "0.35"},
        {Value::memoryResetTime, "1000", 1000.0, "1000"},
        {Value::zoom, "1.21", 1.21, "1.21"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        type(c.value, c.typed);
        EXPECT_DOUBLE_EQ(settings.get(c.value), c.expected);
        // Setting, slider and box are compared separately, since the box could keep the typed text
        // while the value behind it was already corrected.
        EXPECT_DOUBLE_EQ(page.getSlider(c.value).getValue(), c.expected);
        EXPECT_EQ(page.getValueBox(c.value).getText(), c.shown);
    }
    // The last waitTime case was ".", which gave 10, so that is what the engine must hold now.
    EXPECT_DOUBLE_EQ(engine.getWaitTime(), 10.0) << "Analysis Time reaches the engine at once";
    EXPECT_DOUBLE_EQ(engine.getCCValue(), 0.35);
}

TEST_F(SettingsComponentTest, SlidersAndBoxesFollowTheSettings)
{
    layOut();
    settings.set(Value::noteVelo, 0.25);
    settings.set(Value::memoryResetTime, 2500.0);
    EXPECT_DOUBLE_EQ(page.getSlider(Value::noteVelo).getValue(), 0.25);
    EXPECT_EQ(page.getValueBox(Value::noteVelo).getText(), "0.25");
    EXPECT_EQ(page.getValueBox(Value::memoryResetTime).getText(), "2500");

    // The synchronous notification makes the slider's listeners run before the next line reads the
    // setting.
    page.getSlider(Value::ccTiming).setValue(0.5, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(settings.get(Value::ccTiming), 0.5) << "a moved slider changes the setting";
    EXPECT_EQ(page.getValueBox(Value::ccTiming).getText(), "0.5");
}

TEST_F(SettingsComponentTest, DoubleClickOrAltClickResetsOnlyTheGeneralSliders)
{
    layOut();
    struct Case
    {
        Value value;
        double moved;
        double afterReset;
    };
    // The first three have a reset value that differs from the moved one, for example 60 back to
    // 25. For the last two both numbers are equal, which means the gesture must leave them alone.
    const Case cases[] = {{Value::memoryResetTime, 5000.0, 1000.0},
                          {Value::waitTime, 60.0, 25.0},
                          {Value::zoom, 2.0, 1.0},
                          {Value::noteTiming, 0.5, 0.5},
                          {Value::ccValue, 0.7, 0.7}};
    for (bool alt : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << (int)c.value << (alt ? " alt-click" : " double-click"));
            // Moved again for each gesture, so the alt-click pass does not start from values the
            // double-clicks have already reset.
            settings.set(c.value, c.moved);
            auto& slider = page.getSlider(c.value);
            // On the thumb: a press elsewhere moves a slider there, which is not what is tested.
            const auto centre = juce::Point<float>((float)slider.getPositionOfValue(c.moved),
                                                   0.5f * (float)slider.getHeight());
            if (alt)
            {
                slider.mouseDown(mouseAt(slider, centre, juce::ModifierKeys::altModifier));
                slider.mouseUp(mouseAt(slider, centre, juce::ModifierKeys::altModifier));
            }
            else
            {
                slider.mouseDoubleClick(mouseAt(slider, centre, {}, 2));
            }
            runMessageLoop();
            EXPECT_DOUBLE_EQ(settings.get(c.value), c.afterReset);
        }
}

TEST_F(SettingsComponentTest, EscapeAndClicksBesideThePanelClose)
{
    layOut();
    const auto panel = page.getPanel();
    const auto inside = panel.getCentre().toFloat();
    // Halfway between the page's left edge and the panel: with the panel at x = 210 this is x =
    // 105, at the height of the panel's centre.
    const auto outside = juce::Point<float>(panel.getX() / 2.0f, (float)panel.getCentreY());

    page.mouseUp(mouseAt(page, inside));
    EXPECT_EQ(closeRequests, 0) << "a click on the panel closes nothing";
    page.mouseUp(mouseAt(page, outside));
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(page.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(closeRequests, 2);
    EXPECT_FALSE(page.keyPressed(juce::KeyPress('3'))) << "other keys go on to the window's shortcuts";
    page.getCloseButton().triggerClick();
    runMessageLoop();
    EXPECT_EQ(closeRequests, 3);
}

TEST_F(SettingsComponentTest, ThePanelIsSizedFromTheWindowsMinimumHeightAndCentred)
{
    // 0.9 x 568 = 511.2: the panel is 511 high and int(1.06 x 511.2) = 541 wide, wherever it sits.
    for (auto [width, height] : {std::pair{960, 568}, std::pair{1920, 1040}})
    {
        SCOPED_TRACE(width);
        layOut(width, height);
        const auto panel = page.getPanel();
        // On the 960 x 568 page this is x = 480 - 270 = 210 and y = 284 - 255 = 29; on the larger
        // page it is 690 and 265. The size stays the same because the window's minimum height
        // does.
        EXPECT_EQ(panel, juce::Rectangle<int>(width / 2 - 270, height / 2 - 255, 541, 511));
        const auto selector = page.getInputSelector().getBounds();
        EXPECT_EQ(selector, juce::Rectangle<int>(panel.getX() + 19, panel.getY() + 66, 505, 102));
        EXPECT_EQ(page.getLoopbackItem().getBounds(),
                  juce::Rectangle<int>(selector.getX(), selector.getBottom() + 10, 505, 20));
        // Sliders 313 x 12, 26 apart, centred on 54 % of the panel's width.
        const auto first = page.getSlider(Value::noteTiming).getBounds();
        EXPECT_EQ(first.getWidth(), 313);
        EXPECT_EQ(first.getHeight(), 12);
        // 54 % of 541 is 292.1, rounded down to whole pixels.
        EXPECT_EQ(first.getCentreX(), panel.getX() + 292);
        // ccValue sits three rows below noteTiming, so the distance is 78 px.
        EXPECT_EQ(page.getSlider(Value::ccValue).getY() - first.getY(), 3 * 26);
        EXPECT_EQ(page.getSlider(Value::waitTime).getBounds().getCentreY(), panel.getY() + 399);
        EXPECT_EQ(page.getValueBox(Value::zoom).getRight(), selector.getRight() + 2);
        EXPECT_EQ(page.getCloseButton().getBounds(),
                  juce::Rectangle<int>(panel.getX() + 511, panel.getY(), 31, 31));
        EXPECT_EQ(page.getHelpLink().getBounds(),
                  juce::Rectangle<int>(panel.getX() + 16, panel.getY() + 485, 119, 14));
    }
}

TEST_F(SettingsComponentTest, NothingIsLaidOutWithoutAWindow)
{
    EngineSettings otherEngine;
    SettingsState otherSettings{otherEngine};
    SettingsComponent loose{otherSettings, selection};
    // The bounds are the same as in layOut(), so the only thing this page lacks is a parent window
    // whose limits could give the panel a size.
    loose.setBounds(0, 0, 960, 568);
    EXPECT_TRUE(loose.getPanel().isEmpty());
    EXPECT_EQ(loose.getLoopbackItem().getWidth(), 0);
}

TEST_F(SettingsComponentTest, OnlyThePlayersClickOnTheLoopbackSwitchWarns)
{
    // Restored at start, before the page was ever laid out.
    settings.setLoopback(true);
    page.getLoopbackItem().setSelected(true);
    EXPECT_EQ(warnings, 0);
    EXPECT_TRUE(page.getLoopbackItem().isSelected());
    // Switched off again so that the next setLoopback(true) is a real change.
    settings.setLoopback(false);

    layOut();
    settings.setLoopback(true);
    EXPECT_EQ(warnings, 0) << "a state set elsewhere is shown, not warned about";
    EXPECT_TRUE(page.getLoopbackItem().isSelected());
    settings.setLoopback(false);

    auto& item = page.getLoopbackItem();
    struct Case
    {
        float part; // of the item's width
        bool toggles;
    };
    // The part that reacts ends between 34 % and 36 % of the width: on 505 px, a release at about
    // 172 toggles and one at about 182 does not. The order matters too. Loopback starts off, so
    // 0.05 switches it on and warns once, and 0.34 switches it off again without a warning.
    for (auto c : {Case{0.9f, false}, Case{0.36f, false}, Case{0.05f, true}, Case{0.34f, true}})
    {
        SCOPED_TRACE(c.part);
        const bool before = settings.isLoopbackOn();
        const int warningsBefore = warnings;
        item.mouseUp(mouseAt(item, {c.part * (float)item.getWidth(), 0.5f * (float)item.getHeight()}));
        EXPECT_EQ(settings.isLoopbackOn(), c.toggles ? !before : before);
        EXPECT_EQ(item.isSelected(), settings.isLoopbackOn());
        EXPECT_EQ(warnings - warningsBefore, c.toggles && !before ? 1 : 0) << "only switching on warns";
    }
}

TEST_F(SettingsComponentTest, LinksAndTheirActions)
{
    layOut();
    int helps = 0;
    page.onHelp = [&] { ++helps; };
    page.getHelpLink().triggerClick();
    runMessageLoop();
    EXPECT_EQ(helps, 1);
    EXPECT_EQ(page.getHelpLink().getButtonText(), "Marvolanto 1.0.1 Help");
    EXPECT_TRUE(page.getWebsiteLink().isEnabled());

    // Remote Setup shows the overlay over the whole page, drawn on the page's panel.
    EXPECT_FALSE(page.getRemoteSetup().isVisible());
    // The click is posted, so the overlay becomes visible only once the message loop has run.
    page.getRemoteSetupLink().triggerClick();
    runMessageLoop();
    EXPECT_TRUE(page.getRemoteSetup().isVisible());
    EXPECT_EQ(page.getRemoteSetup().getBounds(), page.getLocalBounds());
    // The overlay covers the page, yet its panel area must match the page's own panel exactly.
    EXPECT_EQ(page.getRemoteSetup().getPanelArea(), page.getPanel());
}
} // namespace
