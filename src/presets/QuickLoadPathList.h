#pragma once

#include "presets/QuickLoadSlotPaths.h"

#include <array>
#include <utility>
#include <vector>

/** The 100 quick-load slots' preset paths and nothing else, for as long as the Perform page's
    slots do not exist: what the settings file restored is kept and written back unchanged. */
class QuickLoadPathList : public QuickLoadSlotPaths
{
public:
    static constexpr int numSlots = 100;

    /** factoryFolder: where the first-run assignment looks for the factory presets. */
    explicit QuickLoadPathList(juce::File factoryFolder);

    int getNumSlots() const override { return numSlots; }
    juce::String getPresetPath(int slot) const override;
    void setPresetPath(int slot, const juce::File& file) override;
    void assignFirstRunPresets() override;

    /** Which factory preset goes to which slot on a first run: the file name's first character
        chooses a row of four slots ("1" the first, "3" the second, "4" the third, "5" the fourth;
        any other keeps the row before), and the files of a row take its slots in name order. The
        full-orchestra example gets none. */
    static std::vector<std::pair<int, juce::File>> firstRunAssignment(const juce::File& factoryFolder);

private:
    juce::File factoryFolder;
    std::array<juce::String, numSlots> paths;
};
