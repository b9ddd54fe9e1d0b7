#pragma once

#include <juce_core/juce_core.h>

/** Where the program keeps its files: under the user's application-data folder ($HOME/.config
    here), in "Application Support/Quenfold/Marvolanto". Every name is joined with the platform's
    separator. */
struct PresetFolders
{
    static juce::File applicationFolder();
    /** The user's presets; the file dialogs start here. */
    static juce::File presets();
    /** Inside the presets: the factory presets the program installs. */
    static juce::File factoryPresets();
    /** "Plugins/<folderName>/Presets": "Repeater" or "Trigger". */
    static juce::File pluginPresets(const juce::String& folderName);
};
