#pragma once

#include <juce_core/juce_core.h>

/** Announces the remote-control server on every local IPv4 network: every interval, one UDP
    datagram per interface that has a broadcast address (never loopback), sent to that address.
    Each datagram is one line of XML naming the service, its id (new for every advertiser), the
    sending interface's address and the server's port. */
class CustomAdvertiser : private juce::Thread
{
public:
    CustomAdvertiser(const juce::String& serviceType, const juce::String& serviceName, int intervalMs,
                     int serverPort, int broadcastPort);
    ~CustomAdvertiser() override;

    juce::String getId() const { return id; }

    /** The datagram's text for an interface's address. */
    juce::String describe(const juce::IPAddress& address);

private:
    void run() override;
    void sendBroadcast();

    static constexpr int stopTimeoutMs = 2000;

    juce::XmlElement message;
    const juce::String id;
    const int intervalMs;
    const int broadcastPort;
    juce::DatagramSocket socket{true};
};
