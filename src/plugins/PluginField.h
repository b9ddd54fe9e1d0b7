#pragma once

#include "engine/PluginChains.h"
#include "plugins/Plugin.h"
#include "plugins/PluginFieldComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** One plug-in slot of a matrix row: owns the slot's plug-in, installs it in the engine's chain,
    shows the slot's letter and offers the slot menu. */
class PluginField : public juce::Component
{
public:
    /** chains must outlive the field. */
    PluginField(PluginChains& chains, int rowIndex, int slotIndex);
    ~PluginField() override;

    /** Puts a plug-in (or none) in the slot and in the engine's chain. The previous plug-in is
        destroyed once no engine thread can be inside it. */
    void setPlugin(std::unique_ptr<Plugin> newPlugin);
    Plugin* getPlugin() const noexcept { return plugin.get(); }

    int getRowIndex() const noexcept { return rowIndex; }
    int getSlotIndex() const noexcept { return slotIndex; }
    PluginFieldComboBox& getMenuBox() noexcept { return menuBox; }
    /** What the field shows: the type's first letter, "TR" for a Trigger, nothing when empty. */
    juce::String getSlotText() const;

    /** This slot's plug-in is the one the editor host shows; only colours the field. */
    bool editorOpen = false;

    /** Open this slot's editor. */
    std::function<void(PluginField&)> onEdit;
    /** Where the plug-in's own messages go (straight to the row's port). May be called on the
        engine's threads: set it before the slot holds a plug-in. */
    std::function<void(juce::MidiMessage&, int row)> onSend;
    /** A Repeater in this slot had its tempo typed. */
    std::function<void(int tempo)> onTempoChanged;
    /** Tempo for a Repeater created here; 120 when unset. */
    std::function<int()> getTempoForNewRepeater;
    std::function<void()> onParamsChanged;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void rebuildMenu();
    void itemPicked();
    void edit();

    PluginChains& chains;
    const int rowIndex;
    const int slotIndex;

    std::unique_ptr<Plugin> plugin;
    PluginFieldComboBox menuBox;

    JUCE_DECLARE_NON_COPYABLE(PluginField)
};
