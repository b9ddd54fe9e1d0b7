#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Hands a file or a folder to the desktop's opener (xdg-open), which shows it in the application
    the desktop chooses for its type, without waiting. Fails at once, with the reason, when the
    opener cannot be started (not installed); when the opener itself gives up (nothing to show
    that type with), onOpenerFailed runs later, on the message thread. */
juce::Result openWithDesktop(const juce::File& item, std::function<void()> onOpenerFailed = {});

/** Hands a web address to the desktop's opener, which shows it in the browser. The address is
    one argument of the opener's, never a shell's words: quotes and $(…) in it run nothing. */
juce::Result openAddressWithDesktop(const juce::URL& address);

/** Shows a folder in the desktop's file manager, creating it first when it is missing. Fails at
    once with a message the user can act on when there is no opener; when the opener itself gives
    up (no file manager to hand the folder to), onFailure gets such a message later, on the
    message thread. */
juce::Result showFolderInFileManager(const juce::File& folder,
                                     std::function<void(const juce::String&)> onFailure = {});
