#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Files whose paths come from another file or from the user (presets, plug-in presets, the
    settings file, the manual), opened the one way that cannot hang: without waiting (the open of
    a FIFO waits for a writer, that of some devices for ever), not inherited by programs started
    meanwhile, and read only once the open file is known to be a regular one. */
struct RegularFile
{
    /** The whole file, when it is a regular file of at most maxBytes; otherwise the reason ("it
        is not a file", "it is larger than 4 MB", or the system's own) and bytes left empty. */
    static juce::Result read(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

    /** The size of a regular file, nothing for anything else or a file that cannot be opened. */
    static std::optional<juce::int64> sizeOf(const juce::File& file);
};
