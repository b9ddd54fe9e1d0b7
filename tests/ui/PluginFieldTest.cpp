/*
 * Exercises one plug-in slot of the matrix, the field at row 2, slot 1, over a real arrangement. A
 * menu pick changes the arrangement first, and refresh() then brings the field's text and menu up
 * to date, a step the tests must take themselves because no matrix is present. Requests to open an
 * editor are collected through onEdit, so their number tells whether an action asked for one.
 * Drawing is checked by painting the field into an image.
 */
#include "plugins/PluginField.h"
#include "PluginTestSupport.h"
#include "engine/RepeaterProcessor.h"
#include "lookandfeel/OstrelColour.h"

#include <gtest/gtest.h>

using namespace PluginTestSupport;

namespace
{
constexpr int row = 2;
constexpr int slot = 1;

struct PluginFieldTest : testing::Test
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    Arrangement arrangement{queue};
    std::vector<PluginField*> edits;
    PluginField field{arrangement, row, slot};

    PluginFieldTest()
    {
        field.setSize(60, 24);
        field.onEdit = [this](PluginField& f) { edits.push_back(&f); };
    }

    std::vector<juce::String> menu()
    {
        std::vector<juce::String> items;
        // The iterator stands before the first item until next() is called. Separators are listed
        // here, although the box's own item count leaves them out.
        for (juce::PopupMenu::MenuItemIterator it(*field.getMenuBox().getRootMenu()); it.next();)
            items.push_back(it.getItem().isSeparator ? juce::String("---") : it.getItem().text);
        return items;
    }

    /** Picks a menu item, then shows the arrangement's change as the matrix does. */
    void pick(int position)
    {
        // Positions skip separators, so with "Edit", "---", "Remove" position 1 is "Remove". The
        // synchronous notification lets the arrangement change before refresh() reads it.
        field.getMenuBox().setSelectedItemIndex(position, juce::sendNotificationSync);
        field.refresh();
    }

    // Paints the field anew on each call, so the colour reflects the state at that moment.
    juce::Colour pixel(int x, int y)
    {
        juce::Image image(juce::Image::ARGB, field.getWidth(), field.getHeight(), true);
        juce::Graphics g(image);
        field.paintEntireComponent(g, false);
        return image.getPixelAt(x, y);
    }

    juce::MouseEvent press(juce::ModifierKeys mods)
    {
        auto& box = field.getMenuBox();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box,
                                juce::Time(), {5.0f, 5.0f}, juce::Time(), 1, false);
    }
};
} // namespace

TEST_F(PluginFieldTest, TheMenuOffersWhatTheSlotAllowsAndChangesTheArrangement)
{
    EXPECT_EQ(menu(), (std::vector<juce::String>{"Add Transposer", "Add Repeater", "Add Trigger"}));
    EXPECT_EQ(field.getSlotText(), "");

    pick(2);
    ASSERT_NE(arrangement.getPlugin(row, slot), nullptr);
    EXPECT_EQ(arrangement.getPlugin(row, slot)->typeName, "OnLoad");
    EXPECT_EQ(field.getSlotText(), "TR");
    EXPECT_EQ(edits.size(), 1u) << "a new plug-in's editor opens";
    EXPECT_EQ(menu(), (std::vector<juce::String>{"Edit", "---", "Remove"}));
    EXPECT_EQ(field.getMenuBox().getNumItems(), 2);
    // A ComboBox reports a change of selection, so a pick that stayed selected would keep the same
    // item from being reported when picked again.
    EXPECT_EQ(field.getMenuBox().getSelectedId(), 0) << "the pick is not kept as a selection";

    pick(0);
    EXPECT_EQ(edits.size(), 2u) << "\"Edit\"";
    pick(1);
    EXPECT_EQ(arrangement.getPlugin(row, slot), nullptr) << "\"Remove\"";
    EXPECT_EQ(edits.size(), 2u);
    EXPECT_EQ(menu().size(), 3u);

    pick(0);
    EXPECT_EQ(field.getSlotText(), "T");
}

TEST_F(PluginFieldTest, ANewRepeaterTakesTheSharedTempo)
{
    // This Repeater sits in another row and slot than the field, so its tempo of 90 has to be
    // carried over to the new one.
    arrangement.addPlugin(9, 0, "Repeater");
    dynamic_cast<RepeaterProcessor&>(*arrangement.getPlugin(9, 0)).setTempoText("90");
    pick(1);
    auto* repeater = dynamic_cast<RepeaterProcessor*>(arrangement.getPlugin(row, slot));
    ASSERT_NE(repeater, nullptr);
    EXPECT_EQ(repeater->getTempoText(), "90");
}

TEST_F(PluginFieldTest, ALeftPressOnAnOccupiedSlotEditsWithoutTheMenu)
{
    field.getMenuBox().mouseDown(press(juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(edits.empty()) << "an empty slot opens its menu instead";

    arrangement.addPlugin(row, slot, "Transpose");
    field.refresh();
    field.getMenuBox().mouseDown(press(juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(edits.size(), 1u);
    // The press is handled by the field itself and must not also open the popup, which would cover
    // the editor.
    EXPECT_FALSE(field.getMenuBox().isPopupActive());
    field.getMenuBox().mouseDown(press(juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(edits.size(), 1u) << "the right button opens the menu";
}

TEST_F(PluginFieldTest, TheSlotIsDrawnByItsStateAndTheOpenEditor)
{
    auto& palette = *OstrelColour::getInstance();
    EXPECT_EQ(pixel(0, 12).getAlpha(), 0) << "inset by 2 pixels";
    EXPECT_EQ(pixel(6, 12), palette.emptySlot());

    arrangement.addPlugin(row, slot, "Transpose");
    EXPECT_EQ(pixel(6, 12), palette.slot());
    field.editorOpen = true;
    const auto h = palette.highlight();
    // Moves each channel two sevenths of the way to white, in integers and rounded down: 80
    // becomes 80 + 175 * 2 / 7 = 130, and 255 stays 255. Multiplying before dividing keeps the
    // precision.
    auto lighten = [](int c) { return c + (255 - c) * 2 / 7; };
    EXPECT_EQ(pixel(6, 12), juce::Colour((juce::uint8)lighten(h.getRed()), (juce::uint8)lighten(h.getGreen()),
                                         (juce::uint8)lighten(h.getBlue())));
    EXPECT_NE(pixel(30, 12), pixel(6, 12)) << "the letter in the middle";
}
