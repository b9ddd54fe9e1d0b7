/*
 * Builds one XML element, then runs a low-priority thread that alternates between broadcasting it
 * and waiting for the interval. Each round looks up the interfaces again, so a network that
 * appears later is served from the next round on.
 */
#include "remote/CustomAdvertiser.h"

#include "remote/BroadcastInterfaces.h"

CustomAdvertiser::CustomAdvertiser(const juce::String& serviceType, const juce::String& serviceName,
                                   int interval, int serverPort, int destinationPort)
    : juce::Thread("Discovery_broadcast")
    , message(serviceType)
    , id(juce::Uuid().toString())
    , intervalMs(interval)
    , broadcastPort(destinationPort)
{
    message.setAttribute("id", id);
    message.setAttribute("name", serviceName);
    message.setAttribute("address", juce::String());
    message.setAttribute("port", serverPort);
    // Started last, since the thread begins to use the message right away.
    startThread(juce::Thread::Priority::low);
}

CustomAdvertiser::~CustomAdvertiser()
{
    stopThread(stopTimeoutMs);
    socket.shutdown();
}

juce::String CustomAdvertiser::describe(const juce::IPAddress& address)
{
    message.setAttribute("address", address.toString());
    return message.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

void CustomAdvertiser::run()
{
    // Port 0 lets the system pick any free sending port; if that fails the thread ends and nothing
    // is announced.
    if (!socket.bindToPort(0))
        return;
    while (!threadShouldExit())
    {
        sendBroadcast();
        wait(intervalMs);
    }
}

void CustomAdvertiser::sendBroadcast()
{
    for (const auto& interface : findBroadcastInterfaces())
    {
        const auto text = describe(interface.address).toStdString();
        socket.write(interface.broadcast.toString(), broadcastPort, text.data(), (int)text.size());
    }
}
