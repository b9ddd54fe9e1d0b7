#include "remote/IPCServer.h"
#include "remote/FrameReader.h"
#include "remote/RemoteTreeCodec.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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
