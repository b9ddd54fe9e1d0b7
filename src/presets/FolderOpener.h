#pragma once

#include <juce_core/juce_core.h>

/** Shows a folder in the desktop's file manager through its opener (xdg-open), without waiting
    for it. Fails with a message the user can act on when there is no opener. */
juce::Result showFolderInFileManager(const juce::File& folder);
