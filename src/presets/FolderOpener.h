#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Shows a folder in the desktop's file manager through its opener (xdg-open), without waiting
    for it. Fails at once with a message the user can act on when there is no opener; when the
    opener itself gives up (no file manager to hand the folder to), onFailure gets such a message
    later, on the message thread. */
juce::Result showFolderInFileManager(const juce::File& folder,
                                     std::function<void(const juce::String&)> onFailure = {});
