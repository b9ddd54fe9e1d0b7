#pragma once

#include "engine/DelayedMidiMessageTimer.h"
#include "engine/EngineClock.h"
#include "model/Arrangement.h"

#include <gtest/gtest.h>

/** An arrangement on a stepped queue of its own, with nothing started. */
struct ArrangementFixture
{
    DelayedMidiMessageTimer queue{EngineClock::steppedByCaller};
    Arrangement arrangement{queue};
};

/** Every value of a state, in one comparable text. */
inline juce::String stateText(const ArrangementState& state)
{
    return state.toXml()->toString();
}

/** A folder of its own in the temporary home of this test process (test programs run side by
    side, each with its own home), removed with the object. */
struct TemporaryFolder
{
    juce::File folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                            .getNonexistentChildFile("marvolanto-presets-test", "", false);

    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder()
    {
        folder.setReadOnly(false, true);
        folder.deleteRecursively();
    }
};

inline juce::String fileBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block.toString();
}
