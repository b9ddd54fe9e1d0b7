/*
 * Drives the list of MIDI inputs with clicks, wheel turns and scroll bar moves sent straight to
 * the components, without a real device. refresh() puts names into the InputSelection and has the
 * settings announce the new list, after which a test compares the rows with what it expects. The
 * fixture also listens to the settings: it counts the announcements of switched inputs and can run
 * a hook inside one, so that a test can change the list while a click is still being handled.
 */
#include "settings/MidiInputSelector.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

using namespace settingstest;

namespace
{
class MidiInputSelectorTest : public testing::Test, private SettingsState::Listener
{
protected:
    MidiInputSelectorTest() { settings.addListener(this); }
    ~MidiInputSelectorTest() override { settings.removeListener(this); }

    void inputsChanged() override
    {
        // refresh() is not expected to count here: in the first test the number is 1 after one
        // refresh and one click.
        ++announcements;
        // Empty unless a test sets it, and calling an empty std::function throws.
        if (onInputsChanged)
            onInputsChanged();
    }

    /** The device list changed without the player, as the input manager reports it. */
    void refresh(const juce::StringArray& names)
    {
        // The names go in before the announcement, so that a listener reading the selection during
        // it finds the new rows.
        selection.refresh(names);
        settings.announceInputListChanged();
    }

    // Read from the row components and not from selection.rows, so a row that was not brought up
    // to date is noticed.
    std::vector<std::pair<juce::String, bool>> shown() const
    {
        std::vector<std::pair<juce::String, bool>> result;
        for (auto* item : selector.getItems())
            result.emplace_back(item->getText(), item->isSelected());
        return result;
    }

    // Sends only the release of the button, half way down the row; x chooses where along the row
    // it falls.
    static void click(SelectableItem& item, float x = 5.0f)
    {
        item.mouseUp(mouseAt(item, {x, 0.5f * (float)item.getHeight()}));
    }

    // Each object is declared after those it is given, so the selector is destroyed before the
    // selection, the settings and the engine settings.
    EngineSettings engine;
    SettingsState settings{engine};
    InputSelection selection;
    MidiInputSelector selector{settings, selection};
    int announcements = 0;
    std::function<void()> onInputsChanged;
};

TEST_F(MidiInputSelectorTest, AClickAnywhereOnARowSwitchesItAndAnnouncesIt)
{
    refresh({"Alpha Keys", "Beta Keys"});
    selector.setBounds(0, 0, 400, 100);
    auto& beta = *selector.getItems()[1];
    // At 95 % of the width; the second click uses the default of 5, so both ends of the row are
    // tried.
    click(beta, 0.95f * (float)beta.getWidth());
    EXPECT_TRUE(selection.rows[1].on);
    EXPECT_FALSE(selection.rows[0].on);
    EXPECT_EQ(announcements, 1);
    click(beta);
    EXPECT_FALSE(selection.rows[1].on);
    EXPECT_EQ(announcements, 2);
}

TEST_F(MidiInputSelectorTest, DevicesThatStayKeepTheirStateAcrossARefresh)
{
    refresh({"Alpha Keys", "Beta Keys", "Gamma Keys"});
    selector.setBounds(0, 0, 400, 100);
    click(*selector.getItems()[1]);
    click(*selector.getItems()[2]);

    // State must follow the name and not the position: Beta Keys moves from row 1 to row 0 and
    // stays on, while Delta Keys takes over row 1 and is off. "beta keys" differs only in case and
    // counts as another device.
    refresh({"Beta Keys", "Delta Keys", "Gamma Keys", "beta keys"});
    const std::vector<std::pair<juce::String, bool>> expected{
        {"Beta Keys", true}, {"Delta Keys", false}, {"Gamma Keys", true}, {"beta keys", false}};
    EXPECT_EQ(shown(), expected);

    refresh({"Gamma Keys"});
    refresh({"Beta Keys", "Gamma Keys"});
    EXPECT_EQ(shown(),
              (std::vector<std::pair<juce::String, bool>>{{"Beta Keys", true}, {"Gamma Keys", true}}))
        << "a device that went and came back is as the player left it";
}

TEST_F(MidiInputSelectorTest, TwelveDevicesInAHundredPixelsScroll)
{
    juce::StringArray names;
    for (int i = 0; i < 12; ++i)
        names.add("Keys " + juce::String(i).paddedLeft('0', 2));
    refresh(names);
    selector.setBounds(0, 0, 400, 100);

    const auto& items = selector.getItems();
    auto& bar = selector.getScrollBar();
    // 100 px show five rows of 20 px, out of twelve.
    EXPECT_DOUBLE_EQ((double)bar.getProperties()[MatrixSliderLAF::thumbFractionProperty], 5.0 / 12.0);
    // The bar: 6 px wide (1.5 %), 2 px in from the right, between margins of 2 px (+1 px offset).
    EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(392, 3, 6, 96));
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->getBounds(), juce::Rectangle<int>(0, 5 + 20 * i, 394, 20)) << i;

    // Content 12 x 20 + 2 x 5 = 250 px; scrolled to the end the last row ends at the bottom.
    bar.setValue(1.0, juce::sendNotificationSync);
    // The last row ends at 5 + 12 x 20 = 245 and has to come up to 100, hence the shift of 145.
    EXPECT_EQ(items[0]->getY(), 5 - 145);
    EXPECT_EQ(items[11]->getBottom(), 100);

    bar.setValue(0.0, juce::sendNotificationSync);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -0.25f; // turned towards the player
    selector.mouseWheelMove(mouseAt(selector, {10.0f, 10.0f}), wheel);
    // The bar runs from 0 to 1 and moves against the sign of deltaY: 0 + 0.25 here, 0.5 after the
    // second turn.
    EXPECT_DOUBLE_EQ(bar.getValue(), 0.25);
    EXPECT_LT(items[0]->getY(), 5) << "the wheel turned down shows rows further down";
    items[3]->mouseWheelMove(mouseAt(*items[3], {10.0f, 10.0f}), wheel);
    EXPECT_DOUBLE_EQ(bar.getValue(), 0.5) << "a row passes the wheel to the list";
}

TEST_F(MidiInputSelectorTest, ARowThatCouldNotBeOpenedIsShownOffAfterItsClick)
{
    refresh({"Held Keys", "Test Keys"});
    selector.setBounds(0, 0, 400, 100);
    // What the input manager does when the device will not open: the row is switched off and the
    // list is announced while the click is still being handled.
    onInputsChanged = [this]
    {
        selection.rows[0].on = false;
        // This must not come back as inputsChanged(), or the hook would call itself without end.
        settings.announceInputListChanged();
    };
    click(*selector.getItems()[0]);
    runMessageLoop();
    EXPECT_EQ(shown(),
              (std::vector<std::pair<juce::String, bool>>{{"Held Keys", false}, {"Test Keys", false}}));
}

TEST_F(MidiInputSelectorTest, NoDevicesLeaveAnEmptyList)
{
    selector.setBounds(0, 0, 400, 100);
    EXPECT_TRUE(selector.getItems().isEmpty());
    // Visible rows divided by all rows has no value for an empty list; a thumb that fills the bar
    // is expected instead.
    EXPECT_DOUBLE_EQ((double)selector.getScrollBar().getProperties()[MatrixSliderLAF::thumbFractionProperty],
                     1.0);
}
} // namespace
