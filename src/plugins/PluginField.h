#pragma once

#include "model/Arrangement.h"
#include "plugins/PluginFieldComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One plug-in slot of a matrix row, as the arrangement holds it: shows the slot's letter and
    offers the slot menu, whose choices change the arrangement. */
class PluginField : public juce::Component
{
public:
    PluginField(Arrangement& arrangement, int rowIndex, int slotIndex);

    /** The slot's plug-in in the arrangement, or null. */
    PluginProcessor* getPlugin() const { return arrangement.getPlugin(rowIndex, slotIndex); }

    int getRowIndex() const noexcept { return rowIndex; }
    int getSlotIndex() const noexcept { return slotIndex; }
    PluginFieldComboBox& getMenuBox() noexcept { return menuBox; }
    /** What the field shows: the type's first letter, "TR" for a Trigger, nothing when empty. */
    juce::String getSlotText() const;

    /** The slot's content changed: rebuilds the menu and repaints. */
    void refresh();

    /** This slot's plug-in is the one the editor host shows; only colours the field. */
    bool editorOpen = false;

    /** Open this slot's editor. */
    std::function<void(PluginField&)> onEdit;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void rebuildMenu();
    void itemPicked();
    void edit();

    Arrangement& arrangement;
    const int rowIndex;
    const int slotIndex;
    PluginFieldComboBox menuBox;

    JUCE_DECLARE_NON_COPYABLE(PluginField)
};
