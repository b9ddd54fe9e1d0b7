#include "presets/QuickLoadPathList.h"

namespace
{
constexpr int slotsPerRow = 4;
// Too large to play from one keyboard: the example is there to be looked at.
constexpr const char* notAssigned = "3 voices & mel - full";
} // namespace

QuickLoadPathList::QuickLoadPathList(juce::File folder)
    : factoryFolder(std::move(folder))
{
}

juce::String QuickLoadPathList::getPresetPath(int slot) const
{
    return juce::isPositiveAndBelow(slot, numSlots) ? paths[(size_t)slot] : juce::String();
}

void QuickLoadPathList::setPresetPath(int slot, const juce::File& file)
{
    if (!juce::isPositiveAndBelow(slot, numSlots))
        return;
    const auto path = file == juce::File() ? juce::String() : file.getFullPathName();
    if (paths[(size_t)slot] == path)
        return;
    paths[(size_t)slot] = path;
    announceChange();
}

void QuickLoadPathList::assignFirstRunPresets()
{
    for (const auto& [slot, file] : firstRunAssignment(factoryFolder))
        setPresetPath(slot, file);
}

std::vector<std::pair<int, juce::File>> QuickLoadPathList::firstRunAssignment(const juce::File& folder)
{
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*.xml");
    // Any stable order will do; the folder listing's own is not stable.
    files.sort();

    std::vector<std::pair<int, juce::File>> assignment;
    int row = 0;
    int countInRow[numSlots / slotsPerRow] = {};
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        if (name.contains(notAssigned))
            continue;
        switch (name[0])
        {
            case '1':
                row = 0;
                break;
            case '3':
                row = 1;
                break;
            case '4':
                row = 2;
                break;
            case '5':
                row = 3;
                break;
            default:
                break;
        }
        // A row holds four slots; more files of one kind would spill into the next row.
        if (countInRow[row] < slotsPerRow)
            assignment.emplace_back(slotsPerRow * row + countInRow[row]++, file);
    }
    return assignment;
}
