#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The machine's IPv4 interfaces that can broadcast: up, not loopback, with a broadcast address.
    Read from the system every time, in its order. */
struct BroadcastInterface
{
    juce::IPAddress address;
    juce::IPAddress broadcast;
};

std::vector<BroadcastInterface> findBroadcastInterfaces();
