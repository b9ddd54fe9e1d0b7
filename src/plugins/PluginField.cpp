/*
 * Presents one arrangement slot as a coloured box with a menu over it. The plug-in is looked up in
 * the arrangement each time it is needed, so no copy can go stale, but the menu has to be rebuilt
 * when the slot's content changes. A menu choice ends in itemPicked, which adds, removes or opens
 * the plug-in; opening is left to whoever set onEdit.
 */
#include "plugins/PluginField.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
// The two menus reuse the same ids because only one of them is filled at a time. Ids start at 1,
// as a ComboBox takes 0 to mean that nothing is selected.
enum MenuItem
{
    editItem = 1,
    removeItem = 2,
    addTransposerItem = 1,
    addRepeaterItem = 2,
    addTriggerItem = 3
};
} // namespace

PluginField::PluginField(Arrangement& a, int row, int slot)
    : arrangement(a)
    , rowIndex(row)
    , slotIndex(slot)
{
    setName("PluginField");
    menuBox.onEditRequest = [this] { edit(); };
    menuBox.onRelease = [this] { rebuildMenu(); };
    menuBox.onChange = [this] { itemPicked(); };
    addAndMakeVisible(menuBox);
    rebuildMenu();
}

void PluginField::refresh()
{
    rebuildMenu();
    repaint();
}

void PluginField::rebuildMenu()
{
    // The box's mouseDown reads this flag to choose between editing and opening the menu, so it is
    // renewed together with the items.
    menuBox.occupied = getPlugin() != nullptr;
    menuBox.clear(juce::dontSendNotification);
    if (menuBox.occupied)
    {
        menuBox.addItem("Edit", editItem);
        menuBox.addSeparator();
        menuBox.addItem("Remove", removeItem);
    }
    else
    {
        menuBox.addItem("Add Transposer", addTransposerItem);
        menuBox.addItem("Add Repeater", addRepeaterItem);
        menuBox.addItem("Add Trigger", addTriggerItem);
    }
}

void PluginField::itemPicked()
{
    // The index counts items without the separator, so "Remove" is at position 1. Reordering the
    // menu means reordering the cases below.
    const int position = menuBox.getSelectedItemIndex();
    if (position < 0)
        return;
    // A ComboBox reports only a changed selection, so it is cleared to let the same entry be
    // picked twice in a row. The position must be read before this.
    menuBox.setSelectedId(0, juce::dontSendNotification);

    if (getPlugin() != nullptr)
    {
        if (position == 0)
            edit();
        else if (position == 1)
            arrangement.removePlugin(rowIndex, slotIndex);
        return;
    }

    // A new Repeater takes the tempo the Repeaters share; a new Trigger sends nothing.
    const char* const types[] = {PluginProcessor::transposerType, PluginProcessor::repeaterType,
                                 PluginProcessor::triggerType};
    // The array follows the order of the "Add" items, so position 1 adds a Repeater.
    if (position >= (int)std::size(types))
        return;
    arrangement.addPlugin(rowIndex, slotIndex, types[position]);
    edit();
}

void PluginField::edit()
{
    if (onEdit)
        onEdit(*this);
}

void PluginField::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto box = getLocalBounds().toFloat().reduced(2.0f);
    const auto radius = 0.27f * ((float)getHeight() - 4.0f);

    if (getPlugin() == nullptr)
    {
        g.setColour(palette.emptySlot());
        g.fillRoundedRectangle(box, radius);
        return;
    }

    auto fill = palette.slot();
    if (editorOpen)
    {
        // The highlight, each channel moved 2/7 of the way to white.
        const auto lighten = [](juce::uint8 c) { return (juce::uint8)(c + (255 - c) * 2 / 7); };
        // The sum is worked out in int, so it cannot overflow: a channel of 100 becomes 100 + 310
        // / 7 = 144, and 255 stays 255.
        const auto h = palette.highlight();
        fill = juce::Colour(lighten(h.getRed()), lighten(h.getGreen()), lighten(h.getBlue()), h.getAlpha());
    }
    g.setColour(fill);
    g.fillRoundedRectangle(box, radius);

    g.setColour(palette.text());
    g.setFont(palette.getFont(0.58f * (float)getHeight(), true));
    g.drawText(getSlotText(), getLocalBounds(), juce::Justification::centred, false);
}

juce::String PluginField::getSlotText() const
{
    const auto* plugin = getPlugin();
    if (plugin == nullptr)
        return {};
    // Transposer and Trigger would both show "T", hence the two letters for one of them.
    return plugin->typeName == PluginProcessor::triggerType ? juce::String("TR")
                                                            : plugin->typeName.substring(0, 1);
}

void PluginField::resized()
{
    menuBox.setBounds(getLocalBounds());
}
