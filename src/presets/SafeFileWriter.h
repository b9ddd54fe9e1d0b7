#pragma once

#include <juce_core/juce_core.h>

/** Replaces a file's contents so that a failed write never leaves less than before: the new
    contents go to a temporary file beside the target, are flushed to the disk, and only then
    renamed over the target in one step. A full disk, a folder without write permission or a
    crash in between leave the old file as it was.

    On failure the result's message names the file and the system's reason. */
juce::Result replaceFileContents(const juce::File& target, const void* data, size_t size);

/** Makes a folder of the program's, and every missing folder above it, readable by the user
    alone (0700): other users of the machine have no business with device names and preset
    paths. A folder that is there already is left as it is. On failure the message says which
    folder could not be made and why. */
juce::Result createPrivateFolder(const juce::File& folder);
