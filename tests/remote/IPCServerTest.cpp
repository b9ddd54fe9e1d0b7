#include "remote/IPCServer.h"
#include "remote/FrameReader.h"
#include "remote/RemoteTreeCodec.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
/** Runs the message loop until the condition holds (or 10 s pass). */
template<typename Condition>
bool pumpUntil(Condition condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }
    return true;
}

/** A plain blocking TCP client on loopback, read from its own thread. */
class TestClient
{
public:
    explicit TestClient(int port)
    {
        socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        reading = std::thread(
            [this]
            {
                char buffer[4096];
                for (;;)
                {
                    const auto received = ::recv(socketFd, buffer, sizeof(buffer), 0);
                    if (received <= 0)
                        break;
                    reader.feed(buffer, (size_t)received,
                                [this](juce::MemoryBlock body) { add(std::move(body)); });
                }
                closed = true;
            });
    }

    ~TestClient()
    {
        ::shutdown(socketFd, SHUT_RDWR);
        reading.join();
        ::close(socketFd);
    }

    void send(const juce::ValueTree& tree)
    {
        const auto framed = FrameReader::frame(RemoteTreeCodec::toBody(tree));
        ::send(socketFd, framed.getData(), framed.getSize(), MSG_NOSIGNAL);
    }

    void close() { ::shutdown(socketFd, SHUT_RDWR); }

    std::vector<juce::String> actions()
    {
        std::scoped_lock lock(receivedLock);
        std::vector<juce::String> result;
        for (auto& body : bodies)
            result.push_back(RemoteTreeCodec::fromBody(body)->getProperty("ActionID").toString());
        return result;
    }

    size_t count()
    {
        std::scoped_lock lock(receivedLock);
        return bodies.size();
    }

    bool connected = false;
    std::atomic<bool> closed{false};

private:
    void add(juce::MemoryBlock body)
    {
        std::scoped_lock lock(receivedLock);
        bodies.push_back(std::move(body));
    }

    int socketFd = -1;
    FrameReader reader;
    std::mutex receivedLock;
    std::vector<juce::MemoryBlock> bodies;
    std::thread reading;
};

juce::ValueTree message(const char* action)
{
    juce::ValueTree tree("T");
    tree.setProperty("ActionID", action, nullptr);
    return tree;
}

/** Both ends of a TCP connection on loopback: the first for the server, the second for the
    client. The server's end gets a receive buffer of a known size. */
std::pair<int, int> loopbackConnection()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    const int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    const int receiveBuffer = 512 * 1024;
    setsockopt(server, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    return {server, client};
}

/** The peer no longer takes bytes: its receive window is closed. */
bool windowClosed(int socket)
{
    tcp_info info{};
    socklen_t length = sizeof(info);
    return getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_snd_wnd == 0;
}

/** Preset requests for slots 0, 1, ... of 256 KiB each (10 MiB in all: more than the sockets hold),
    sent from a thread of its own as fast as the socket takes them. */
class Flood
{
public:
    static constexpr int numFrames = 40;
    static constexpr int frameSize = 256 * 1024;

    explicit Flood(int socket)
        : socketFd(socket)
    {
        sending = std::thread(
            [this]
            {
                for (int i = 0; i < numFrames; ++i)
                {
                    juce::ValueTree tree("T");
                    tree.setProperty("ActionID", "PresetRequest", nullptr);
                    tree.setProperty("index", i, nullptr);
                    tree.setProperty("pad", juce::String::repeatedString("x", frameSize - 100), nullptr);
                    const auto framed = FrameReader::frame(RemoteTreeCodec::toBody(tree));
                    if (!sendAll(framed))
                        break;
                }
                done = true;
            });
    }

    ~Flood()
    {
        ::shutdown(socketFd, SHUT_RDWR);
        sending.join();
        ::close(socketFd);
    }

    /** Waits (without running the message loop) until the peer stopped taking bytes or all are sent. */
    bool waitUntilStoppedOrDone()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (!done && !windowClosed(socketFd))
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::atomic<bool> done{false};

private:
    bool sendAll(const juce::MemoryBlock& data)
    {
        for (size_t sent = 0; sent < data.getSize();)
        {
            const auto written = ::send(socketFd, static_cast<const char*>(data.getData()) + sent,
                                        data.getSize() - sent, MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            sent += (size_t)written;
        }
        return true;
    }

    const int socketFd;
    std::thread sending;
};

IPCServer::Options anyPort()
{
    IPCServer::Options options;
    options.port = 0;
    // Whoever runs this binary, nothing leaves the machine; the broadcast has tests of its own.
    options.advertise = false;
    return options;
}
} // namespace

// The accept thread connects and replaces clients while the message thread sends without pause,
// and a lost client restarts the server from inside its own notification.
TEST(IPCServer, ConnectReplaceLoseAndSendFromTheMessageThread)
{
    IPCServer server(anyPort());
    int greeted = 0;
    server.onConnectedSendPerform = [&]
    {
        ++greeted;
        server.sendTreeToClient(message("SyncPerform"));
    };
    server.restart();
    ASSERT_GT(server.getListeningPort(), 0);

    auto first = std::make_unique<TestClient>(server.getListeningPort());
    ASSERT_TRUE(first->connected);
    ASSERT_TRUE(pumpUntil([&] { return first->count() == 1; }));

    // Clients come and go on other threads while the message thread keeps sending.
    std::atomic<bool> done{false};
    std::thread churn(
        [&]
        {
            for (int i = 0; i < 20; ++i)
                TestClient passing(server.getListeningPort());
            done = true;
        });
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            server.sendTreeToClient(message("SyncVisiblePage"));
            return done.load();
        }));
    churn.join();
    EXPECT_TRUE(pumpUntil([&] { return first->closed.load(); })) << "a newer client took over";

    // The last one is lost; the server restarts and serves the next.
    ASSERT_TRUE(pumpUntil([&] { return !server.hasClient(); }));
    TestClient next(server.getListeningPort());
    next.send(message("Ping"));
    ASSERT_TRUE(pumpUntil([&] { return next.count() >= 2; }));
    const auto actions = next.actions();
    EXPECT_EQ(actions.front(), "SyncPerform");
    EXPECT_EQ(actions.back(), "Ping");
    EXPECT_FALSE(next.closed);
}

// Bodies wait for the message thread in a short queue: beyond it the server stops reading the
// client, which then waits in its socket; once the message thread takes them, reading goes on and
// every request is handled, in order.
TEST(IPCServer, AClientFasterThanTheMessageThreadWaitsInItsSocket)
{
    IPCServer server(anyPort());
    std::vector<int> handled;
    server.onPresetRequest = [&](int index) { handled.push_back(index); };
    const auto [serverEnd, clientEnd] = loopbackConnection();
    server.createConnectionObject(serverEnd);
    Flood flood(clientEnd);

    ASSERT_TRUE(flood.waitUntilStoppedOrDone());
    bool markerRan = false;
    size_t handledBeforeMarker = 0;
    juce::MessageManager::callAsync(
        [&]
        {
            markerRan = true;
            handledBeforeMarker = handled.size();
        });
    ASSERT_TRUE(pumpUntil([&] { return markerRan; }));
    EXPECT_FALSE(flood.done) << "all was read while nothing was handled";
    EXPECT_LE(handledBeforeMarker, IPC::maxWaitingBodies);

    ASSERT_TRUE(pumpUntil([&] { return flood.done && handled.size() == (size_t)Flood::numFrames; }));
    std::vector<int> expected(Flood::numFrames);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(handled, expected);
}

// A tablet that connects while another client floods (and waits in its socket) takes its place and
// is served at once.
TEST(IPCServer, ATabletReplacesAFloodingClientAndIsServed)
{
    IPCServer server(anyPort());
    server.restart();
    const auto [serverEnd, clientEnd] = loopbackConnection();
    server.createConnectionObject(serverEnd);
    Flood flood(clientEnd);
    ASSERT_TRUE(flood.waitUntilStoppedOrDone());

    TestClient tablet(server.getListeningPort());
    ASSERT_TRUE(tablet.connected);
    ASSERT_TRUE(pumpUntil([&] { return flood.done.load(); })) << "the flooding client is dropped";
    tablet.send(message("Ping"));
    ASSERT_TRUE(pumpUntil([&] { return tablet.count() == 1; }));
    EXPECT_EQ(tablet.actions(), std::vector<juce::String>{"Ping"});
}

// Connections wait in the listening socket's queue until the server takes them: a burst of them
// fills no queue, and a client right after it connects at once (one that finds the queue full is
// answered only when it tries again, a second later) and is served.
TEST(IPCServer, AClientAfterABurstOfConnectionsConnectsAtOnce)
{
    IPCServer server(anyPort());
    server.onConnectedSendPerform = [&] { server.sendTreeToClient(message("SyncPerform")); };
    server.restart();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)server.getListeningPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> burst;
    for (int i = 0; i < 300; ++i)
    {
        burst.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(burst.back(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();
    TestClient later(server.getListeningPort());
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 500.0);
    ASSERT_TRUE(later.connected);
    EXPECT_TRUE(pumpUntil([&] { return later.count() == 1; }));
    for (auto socket : burst)
        ::close(socket);
}
