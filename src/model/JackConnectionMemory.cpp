/*
 * Keeps the remembered JACK connections the same in the settings and in the JACK client. A change
 * in the settings is pushed to the client by the listener call, while the client's own changes are
 * found by a timer that compares version numbers.
 */
#include "model/JackConnectionMemory.h"

namespace
{
constexpr int lookIntervalMs = 500;
}

JackConnectionMemory::JackConnectionMemory(SettingsState& s, JackClient& j)
    : settings(s)
    , jack(j)
{
    settings.addListener(this);
    // Hands the stored connections to the client at once, before the first timer tick can copy the
    // client's list into the settings.
    jackConnectionsChanged();
    startTimer(lookIntervalMs);
}

JackConnectionMemory::~JackConnectionMemory()
{
    settings.removeListener(this);
}

void JackConnectionMemory::jackConnectionsChanged()
{
    std::vector<JackClient::Connection> connections;
    for (const auto& c : settings.getJackConnections())
        connections.push_back({c.port, c.other});
    jack.setRememberedConnections(std::move(connections), settings.isRememberingJackConnections());
    // Read after the push, so that the next tick doesn't take this object's own write for a change
    // made by the client.
    seenVersion = jack.getRememberedConnectionsVersion();
}

void JackConnectionMemory::timerCallback()
{
    const auto version = jack.getRememberedConnectionsVersion();
    if (version == seenVersion)
        return;
    seenVersion = version;
    std::vector<SettingsState::JackConnection> connections;
    for (const auto& c : jack.getRememberedConnections())
        connections.push_back({c.port, c.other});
    settings.setJackConnections(std::move(connections), settings.isRememberingJackConnections());
}
