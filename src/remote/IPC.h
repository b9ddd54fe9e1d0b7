#pragma once

#include "remote/FrameReader.h"
#include "remote/RemoteTreeCodec.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** One remote client's connection: its socket and the thread that reads its frames, reads each
    body as a message, and writes the frames queued for it. The thread never waits for anything but
    the socket, so a client that sends slowly, sends nothing or reads nothing costs only this
    thread; the message thread only queues frames to send, and is handed only the bodies that are
    trees (the others are ignored here). Made, message and lost are delivered on the message
    thread, in that order. Any end of the connection counts as lost: a close (also in the middle of
    a frame), a socket error, a wrong magic number, a frame above the cap, or a client that leaves
    too much unread. A connection destroyed by its owner (a newer client took over, or the server
    stops) reports nothing.

    A client that sends faster than the message thread handles its messages is read no further
    while a few of them wait: what it sends next stays in its socket, and the network slows it
    down. So neither its memory nor the message thread's queue grows, and a newer client that
    connects meanwhile takes its place at once.

    The owner holds it in a shared pointer; the thread holds only a weak one, so a connection is
    never destroyed by its own thread, and a notification in progress keeps it alive until it
    returns. */
class IPC
{
public:
    /** Frames queued and not yet taken by the client, beyond which it is dropped. */
    static constexpr size_t maxUnsentBytes = 8 * 1024 * 1024;
    /** Messages delivered to the message thread and not yet handled, beyond which the client is
        not read. */
    static constexpr size_t maxWaitingBodies = 4;

    /** Takes over a connected socket; nothing happens before start(). */
    IPC(int socket, juce::String name);
    ~IPC();

    /** Set before start(); called on the message thread. */
    std::function<void()> onConnectionMade;
    std::function<void()> onConnectionLost;
    std::function<void(const RemoteTreeCodec::Message&)> onMessage;

    /** Starts the thread. self is this object's own shared pointer. */
    void start(std::weak_ptr<IPC> self);

    /** Queues the body as one frame; any thread. False when the connection is over. */
    bool sendMessage(const juce::MemoryBlock& body);

    const juce::String& getName() const { return name; }

private:
    void run(std::weak_ptr<IPC> self);
    bool readAvailable(const std::weak_ptr<IPC>& self);
    bool takeFrames(const std::weak_ptr<IPC>& self);
    void bodyReceived(const std::weak_ptr<IPC>& self, const juce::MemoryBlock& body);
    bool mayRead() const { return waitingBodies < maxWaitingBodies; }
    bool writePending();
    void wake();
    static void deliver(const std::weak_ptr<IPC>& self, std::function<void(IPC&)> call);

    const int socket;
    int wakeRead = -1;
    int wakeWrite = -1;
    const juce::String name;
    FrameReader reader;
    /** Bytes read from the socket; those from inputUsed on are not yet framed. */
    std::vector<char> input;
    size_t inputUsed = 0;
    size_t inputFill = 0;
    std::atomic<size_t> waitingBodies{0};

    std::mutex outgoingLock;
    juce::MemoryBlock outgoing;
    size_t outgoingSent = 0;
    bool overflowed = false;
    bool over = false;

    std::atomic<bool> stopping{false};
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE(IPC)
};
