#pragma once

#include "remote/CustomAdvertiser.h"
#include "remote/IPC.h"
#include "remote/RemoteTreeCodec.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

/** The remote-control server: listens on TCP (port 45454 on every interface), keeps one client
    at a time (a new client replaces the one before it) and announces itself on the local networks
    with a CustomAdvertiser. A lost client restarts it: a new advertiser (with a new id), and the
    listening socket opened again if it could not be opened before.

    The connection slot is written by the accept thread (a new client) and by the message thread
    (restart), and read by the message thread (sends); it is guarded by one short lock, and a
    connection leaves it before it is destroyed, outside the lock. Notifications of a connection
    that is no longer in the slot are ignored, and what is sent while one is handled goes to that
    connection only. The six callbacks and every other operation belong to
    the message thread. */
class IPCServer
{
public:
    static constexpr int defaultPort = 45454;
    static constexpr const char* connectionName = "MarvoLantoIPC";
    static constexpr const char* serviceType = "SplitraControlService";
    static constexpr const char* serviceName = "Splitra Control";
    static constexpr int broadcastIntervalMs = 1500;

    struct Options
    {
        /** 0 takes any free port (tests). */
        int port = defaultPort;
        bool advertise = true;
        int broadcastPort = defaultPort;
        int broadcastIntervalMs = IPCServer::broadcastIntervalMs;
    };

    IPCServer();
    explicit IPCServer(Options options);
    ~IPCServer();

    std::function<void()> onConnectedSendPerform;
    std::function<void()> onConnectedSendPowerBypass;
    std::function<void(int)> onPresetRequest;
    std::function<void(bool)> onBypassSync;
    std::function<void(bool)> onPowerSync;
    std::function<void(int)> onVisiblePageSync;

    /** Drops the client, starts a new advertiser and listens, unless already listening. Silent when
        the port cannot be opened: no server until the next restart, while the advertiser goes on. */
    void restart();

    /** Sends the tree to the client as one frame; nothing without a client. */
    void sendTreeToClient(const juce::ValueTree& tree);
    /** The same for a tree already written as a body. */
    void sendBodyToClient(const juce::MemoryBlock& body);

    /** The port listened on (the one chosen when the options asked for any); 0 when not listening. */
    int getListeningPort() const { return listeningPort; }
    bool hasClient();
    /** The running advertiser's id; empty without one. */
    juce::String getAdvertisedId() const;

    /** The accept thread's factory for an accepted socket: the new connection, bound to this
        server and put in the slot in place of the previous one. */
    std::shared_ptr<IPC> createConnectionObject(int socket);

private:
    bool isCurrent(const IPC& connection);
    std::shared_ptr<IPC> currentIf(const IPC& connection);
    void connectionMade(IPC& connection);
    void messageReceived(IPC& sender, const RemoteTreeCodec::Message& message);
    void connectionLost(IPC& connection);
    void startListening();
    void stopListening();
    void acceptLoop(int listener, int wake);

    const Options options;
    std::unique_ptr<CustomAdvertiser> advertiser;

    std::mutex slotLock;
    std::shared_ptr<IPC> connection;
    /** While a connection's notification runs (message thread), what is sent goes to that
        connection, even when a newer client took the slot meanwhile. */
    std::shared_ptr<IPC> replyTarget;

    int listeningSocket = -1;
    int listeningPort = 0;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::thread acceptThread;

    JUCE_DECLARE_NON_COPYABLE(IPCServer)
};
