#pragma once

#include "lookandfeel/PresetComboboxLAF.h"
#include "presets/KeshComboBox.h"

#include <functional>

/** A plug-in editor's preset selector (the Repeater's and the Trigger's): stores the plug-in's
    parameters in a file of its own ("<Save as new preset...>") and takes them back from any file
    of its type's folder, listed in the menu with the folders below it. The file is one element
    whose attributes are the parameters in order; a reader takes them by position. Message
    thread. */
template<typename T>
class PluginPresets : public juce::Component
{
public:
    static constexpr int saveItem = 1;

    /** folderName: "Repeater" or "Trigger", below the program's "Plugins" folder. */
    PluginPresets(T& owner, const juce::String& folderName);
    ~PluginPresets() override;

    T& owner;
    const juce::File presetFolder;

    /** Reads the folder again: the save entry, then one item per preset file. */
    void refreshList();
    /** Writes the parameters to a file the user chooses; the file, or empty when cancelled or
        not written. */
    juce::File saveAsNew();
    /** Applies a preset file to the owner; nothing happens for a file that is missing or not a
        sound preset. */
    void loadFromFile(const juce::File& file);

    const juce::Array<juce::File>& getPresetPaths() const { return presetPaths; }
    const juce::String& getDisplayName() const { return look.displayName; }
    KeshComboBox& getBox() { return box; }

    // What the user is asked and told, in dialogs by default; tests answer in their place.
    std::function<juce::File()> chooseFile;
    std::function<void(const juce::String& title, const juce::String& message)> showMessage;

    void resized() override;

private:
    void onChoice(int itemId);

    PresetComboboxLAF look;
    KeshComboBox box{"PresetBox"};
    juce::Array<juce::File> presetPaths;

    JUCE_DECLARE_NON_COPYABLE(PluginPresets)
};
