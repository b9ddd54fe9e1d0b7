#include "remote/IPC.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr size_t readChunk = 64 * 1024;
} // namespace

IPC::IPC(int connectedSocket, juce::String connectionName)
    : socket(connectedSocket)
    , name(std::move(connectionName))
    , input(readChunk)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) == 0)
    {
        wakeRead = pipeEnds[0];
        wakeWrite = pipeEnds[1];
    }
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
    // Replies are small frames written one after another: held back until the previous one is
    // acknowledged, the second would wait for the client's delayed acknowledgement (40 ms here).
    const int yes = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
}

IPC::~IPC()
{
    // Set before the wake, so the thread finds the flag when poll returns.
    stopping = true;
    wake();
    if (thread.joinable())
    {
        jassert(thread.get_id() != std::this_thread::get_id());
        thread.join();
    }
    ::close(socket);
    if (wakeRead >= 0)
        ::close(wakeRead);
    if (wakeWrite >= 0)
        ::close(wakeWrite);
}

void IPC::start(std::weak_ptr<IPC> self)
{
    // The bare this stays valid for the thread's whole life because the destructor joins it.
    thread = std::thread([this, self] { run(self); });
}

void IPC::deliver(const std::weak_ptr<IPC>& self, std::function<void(IPC&)> call)
{
    juce::MessageManager::callAsync(
        [self, call = std::move(call)]
        {
            if (auto connection = self.lock())
                call(*connection);
        });
}

bool IPC::sendMessage(const juce::MemoryBlock& body)
{
    {
        std::scoped_lock lock(outgoingLock);
        if (over || overflowed)
            return false;
        // With 8,388,000 bytes unsent, a 600-byte body and its 8-byte header just reach the cap of
        // 8,388,608 and are queued; a 601-byte body is not, and the flag makes the thread end the
        // connection.
        if (outgoing.getSize() - outgoingSent + body.getSize() + FrameReader::headerSize > maxUnsentBytes)
            overflowed = true;
        else
            outgoing.append(FrameReader::frame(body).getData(), body.getSize() + FrameReader::headerSize);
    }
    wake();
    return true;
}

void IPC::wake()
{
    if (wakeWrite < 0)
        return;
    const char byte = 0;
    // A full pipe refuses the byte, but then unread ones are already there to wake the thread.
    [[maybe_unused]] const auto written = ::write(wakeWrite, &byte, 1);
}

void IPC::bodyReceived(const std::weak_ptr<IPC>& self, const juce::MemoryBlock& body)
{
    auto message = RemoteTreeCodec::readMessage(body);
    if (!message)
        return;
    ++waitingBodies;
    deliver(self,
            [message = std::move(*message)](IPC& connection)
            {
                if (connection.onMessage)
                    connection.onMessage(message);
                if (connection.waitingBodies.fetch_sub(1) >= maxWaitingBodies)
                    connection.wake();
            });
}

bool IPC::takeFrames(const std::weak_ptr<IPC>& self)
{
    while (inputUsed < inputFill && mayRead())
    {
        const auto taken =
            reader.feedUntilBody(input.data() + inputUsed, inputFill - inputUsed,
                                 [this, &self](juce::MemoryBlock body) { bodyReceived(self, body); });
        if (taken.result != FrameReader::Result::ok)
            return false;
        inputUsed += taken.used;
    }
    return true;
}

bool IPC::readAvailable(const std::weak_ptr<IPC>& self)
{
    // One piece at a time, so that writing and stopping get their turn between pieces even when
    // the client never lets the socket run dry.
    if (!takeFrames(self))
        return false;
    if (!mayRead())
        return true;
    const auto received = ::recv(socket, input.data(), input.size(), 0);
    if (received == 0)
        return false;
    if (received < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    inputUsed = 0;
    inputFill = (size_t)received;
    return takeFrames(self);
}

bool IPC::writePending()
{
    std::scoped_lock lock(outgoingLock);
    if (overflowed)
        return false;
    while (outgoingSent < outgoing.getSize())
    {
        const auto sent = ::send(socket, static_cast<const char*>(outgoing.getData()) + outgoingSent,
                                 outgoing.getSize() - outgoingSent, MSG_NOSIGNAL);
        if (sent < 0)
        {
            // What the client took leaves the buffer, so a client that keeps reading slowly never
            // makes it grow beyond what it has not read.
            outgoing.removeSection(0, outgoingSent);
            outgoingSent = 0;
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        // The socket may take only part: after 600 of 1,000 bytes the next send starts at 600.
        outgoingSent += (size_t)sent;
    }
    outgoing.reset();
    outgoingSent = 0;
    return true;
}

void IPC::run(std::weak_ptr<IPC> self)
{
    pthread_setname_np(pthread_self(), "Remote IPC");
    deliver(self,
            [](IPC& connection)
            {
                if (connection.onConnectionMade)
                    connection.onConnectionMade();
            });

    bool alive = true;
    while (alive && !stopping)
    {
        bool wantsToWrite = false;
        {
            std::scoped_lock lock(outgoingLock);
            wantsToWrite = outgoingSent < outgoing.getSize() || overflowed;
        }
        // While the client is not read, the socket is watched only for writing (a hang-up is
        // reported whatever is asked for, and would wake the loop without end).
        const auto events = (short)((mayRead() ? POLLIN : 0) | (wantsToWrite ? POLLOUT : 0));
        pollfd watched[2] = {{events != 0 ? socket : -1, events, 0}, {wakeRead, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0)
        {
            alive = errno == EINTR;
            continue;
        }
        if (stopping)
            break;
        if ((watched[1].revents & POLLIN) != 0)
        {
            char drain[64];
            while (::read(wakeRead, drain, sizeof(drain)) > 0)
            {
            }
        }
        // Bytes left over from before the pause are taken as soon as the client may be read again.
        if (mayRead() && (inputUsed < inputFill || (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0))
            alive = readAvailable(self);
        if (alive)
            alive = writePending();
    }

    {
        std::scoped_lock lock(outgoingLock);
        over = true;
    }
    if (stopping)
        return;
    // The peer learns at once that it is no longer served.
    ::shutdown(socket, SHUT_RDWR);
    deliver(self,
            [](IPC& connection)
            {
                if (connection.onConnectionLost)
                    connection.onConnectionLost();
            });
}
