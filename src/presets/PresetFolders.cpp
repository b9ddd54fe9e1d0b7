#include "presets/PresetFolders.h"

#include "engine/ExternalText.h"

#include <sys/stat.h>

namespace
{
// The desktop's list is a few lines; a larger one is no such list.
constexpr juce::int64 maxFolderListBytes = 64 * 1024;

/** The user's configuration folder as the framework finds it (an XDG_CONFIG_HOME line in the
    desktop's list of the user's folders, else ~/.config), with the list read through the UTF-8
    gate: the framework's own reading decodes it blindly. A list that is not text is not read. */
juce::File configurationFolder()
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto fallback = home.getChildFile(".config");
    const auto list = fallback.getChildFile("user-dirs.dirs");

    struct stat status = {};
    if (::stat(list.getFullPathName().toRawUTF8(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > maxFolderListBytes)
        return fallback;
    juce::MemoryBlock bytes;
    if (!list.loadFileAsData(bytes))
        return fallback;
    const auto text = ExternalText::decode(bytes.getData(), bytes.getSize());
    if (!text)
        return fallback;

    for (const auto& line : juce::StringArray::fromLines(*text))
    {
        const auto entry = line.trimStart();
        if (!entry.startsWith("XDG_CONFIG_HOME"))
            continue;
        const auto path = entry.replace("$HOME", home.getFullPathName())
                              .fromFirstOccurrenceOf("=", false, false)
                              .trim()
                              .unquoted();
        if (!juce::File::isAbsolutePath(path))
            continue;
        const juce::File folder(path);
        if (folder.isDirectory())
            return folder;
    }
    return fallback;
}
} // namespace

juce::File PresetFolders::applicationFolder()
{
    return configurationFolder()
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
