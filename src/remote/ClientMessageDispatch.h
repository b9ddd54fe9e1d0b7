#pragma once

#include <juce_core/juce_core.h>

class IPCServer;

/** Acts on one message from the remote client (message thread): a preset request, the bypass and
    power switches, the visible page, or a ping, which goes back unchanged. Anything else, and a
    body that is no tree, is ignored without a reply. */
void dispatchClientMessage(IPCServer& server, const juce::MemoryBlock& block);
