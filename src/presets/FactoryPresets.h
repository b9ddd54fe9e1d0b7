#pragma once

#include "model/ArrangementState.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The eight presets the program ships, from one table: each is written by the program's own
    preset writer, so the installed files have exactly the stored layout. */
struct FactoryPresets
{
    struct Preset
    {
        /** "4 voices - 4 parts.xml" */
        juce::String fileName;
        /** As stored in the file, which older versions named differently from the file. */
        juce::String presetName;
        ArrangementState state;
    };

    static const std::vector<Preset>& all();
    /** The complete file text of a preset. */
    static juce::String fileText(const Preset& preset);

    /** Writes every factory preset that no file of the same name, in the folder or any folder
        below it, stands for: a deleted one returns, an edited or moved one stays. The folder is
        created as needed. Fails with the first file that could not be written. */
    static juce::Result install(const juce::File& folder);
};
