/*
 * Builds the folder paths by extending applicationFolder, so a change there moves all of them;
 * these functions only name locations and create nothing on disk.
 */
#include "presets/PresetFolders.h"

juce::File PresetFolders::applicationFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Application Support")
        .getChildFile("Quenfold")
        .getChildFile("Marvolanto");
}

juce::File PresetFolders::presets()
{
    return applicationFolder().getChildFile("Presets");
}

juce::File PresetFolders::factoryPresets()
{
    return presets().getChildFile("Factory Presets");
}

juce::File PresetFolders::pluginPresets(const juce::String& folderName)
{
    return applicationFolder().getChildFile("Plugins").getChildFile(folderName).getChildFile("Presets");
}
