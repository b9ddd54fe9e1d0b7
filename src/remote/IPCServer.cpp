#include "remote/IPCServer.h"

#include "remote/ClientMessageDispatch.h"
#include "remote/FrameReader.h"
#include "remote/RemoteTreeCodec.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

IPCServer::IPCServer()
    : IPCServer(Options())
{
}

IPCServer::IPCServer(Options serverOptions)
    : options(serverOptions)
{
}

IPCServer::~IPCServer()
{
    // First, since it joins the accept thread: after that no new client can fill the slot being
    // emptied.
    stopListening();
    std::shared_ptr<IPC> last;
    {
        std::scoped_lock lock(slotLock);
        last = std::move(connection);
    }
    last.reset();
    advertiser.reset();
}

void IPCServer::restart()
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::shared_ptr<IPC> old;
    {
        std::scoped_lock lock(slotLock);
        old = std::move(connection);
    }
    // When restart runs inside the lost connection's own notification, that notification still
    // holds it: it is destroyed once the notification returns.
    old.reset();

    // The new advertiser is built, with its thread started, before the assignment destroys the old
    // one, so both may announce for a moment.
    if (options.advertise)
        advertiser = std::make_unique<CustomAdvertiser>(serviceType, serviceName, options.broadcastIntervalMs,
                                                        options.port != 0 ? options.port : defaultPort,
                                                        options.broadcastPort);
    // A socket already listening stays open: a client connecting during the restart is not
    // refused.
    if (listeningSocket < 0)
        startListening();
}

void IPCServer::startListening()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons((uint16_t)options.port);
    socklen_t length = sizeof(address);
    int pipeEnds[2];
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, SOMAXCONN) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        ::close(listener);
        return;
    }
    listeningSocket = listener;
    listeningPort = ntohs(address.sin_port);
    wakeRead = pipeEnds[0];
    wakeWrite = pipeEnds[1];
    acceptThread = std::thread([this, listener, wake = wakeRead] { acceptLoop(listener, wake); });
}

void IPCServer::stopListening()
{
    if (listeningSocket < 0)
        return;
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(wakeWrite, &byte, 1);
    // Joined before closing: a closed descriptor's number could be reused while the loop still
    // polls it.
    acceptThread.join();
    ::close(listeningSocket);
    ::close(wakeRead);
    ::close(wakeWrite);
    listeningSocket = wakeRead = wakeWrite = -1;
    listeningPort = 0;
}

void IPCServer::acceptLoop(int listener, int wake)
{
    pthread_setname_np(pthread_self(), "Remote IPC server");
    for (;;)
    {
        pollfd watched[2] = {{listener, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before accepting, so a stop wins over a client that is waiting.
        if ((watched[1].revents & POLLIN) != 0)
            return;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            createConnectionObject(client);
    }
}

std::shared_ptr<IPC> IPCServer::createConnectionObject(int socket)
{
    auto created = std::make_shared<IPC>(socket, connectionName);
    created->onConnectionMade = [this, raw = created.get()] { connectionMade(*raw); };
    created->onConnectionLost = [this, raw = created.get()] { connectionLost(*raw); };
    created->onMessage = [this, raw = created.get()](const RemoteTreeCodec::Message& message)
    { messageReceived(*raw, message); };

    std::shared_ptr<IPC> replaced;
    {
        std::scoped_lock lock(slotLock);
        replaced = std::exchange(connection, created);
    }
    // Outside the lock: this waits for the old connection's thread, which never takes the lock.
    replaced.reset();
    created->start(created);
    return created;
}

bool IPCServer::isCurrent(const IPC& candidate)
{
    std::scoped_lock lock(slotLock);
    return connection.get() == &candidate;
}

std::shared_ptr<IPC> IPCServer::currentIf(const IPC& candidate)
{
    std::scoped_lock lock(slotLock);
    return connection.get() == &candidate ? connection : nullptr;
}

void IPCServer::connectionMade(IPC& made)
{
    auto current = currentIf(made);
    if (current == nullptr)
        return;
    const juce::ScopedValueSetter<std::shared_ptr<IPC>> answering(replyTarget, current);
    if (onConnectedSendPerform)
        onConnectedSendPerform();
    if (onConnectedSendPowerBypass)
        onConnectedSendPowerBypass();
}

void IPCServer::messageReceived(IPC& sender, const RemoteTreeCodec::Message& message)
{
    auto current = currentIf(sender);
    if (current == nullptr)
        return;
    const juce::ScopedValueSetter<std::shared_ptr<IPC>> answering(replyTarget, current);
    dispatchClientMessage(*this, message);
}

void IPCServer::connectionLost(IPC& lost)
{
    // A late loss from a replaced connection must not drop the client that took its place.
    if (isCurrent(lost))
        restart();
}

bool IPCServer::hasClient()
{
    std::scoped_lock lock(slotLock);
    return connection != nullptr;
}

juce::String IPCServer::getAdvertisedId() const
{
    return advertiser != nullptr ? advertiser->getId() : juce::String();
}

void IPCServer::sendTreeToClient(const juce::ValueTree& tree)
{
    sendBodyToClient(RemoteTreeCodec::toBody(tree));
}

void IPCServer::sendBodyToClient(const juce::MemoryBlock& body)
{
    auto current = replyTarget;
    if (current == nullptr)
    {
        std::scoped_lock lock(slotLock);
        current = connection;
    }
    if (current != nullptr)
        current->sendMessage(body);
}
