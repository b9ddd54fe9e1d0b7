#pragma once

#include "engine/JackClient.h"
#include "model/SettingsState.h"

#include <juce_events/juce_events.h>

/** Keeps the JACK connections of the program's ports in the settings: what the settings file held
    goes to the JACK client, which makes the connections whenever both ports exist; what the user
    connects and disconnects since comes back from the client (looked at twice a second) and is
    saved with the settings. Message thread. */
class JackConnectionMemory : private SettingsState::Listener, private juce::Timer
{
public:
    JackConnectionMemory(SettingsState& settings, JackClient& jack);
    ~JackConnectionMemory() override;

private:
    void jackConnectionsChanged() override;
    void timerCallback() override;

    SettingsState& settings;
    JackClient& jack;
    std::uint64_t seenVersion = 0;

    JUCE_DECLARE_NON_COPYABLE(JackConnectionMemory)
};
