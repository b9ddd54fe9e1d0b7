#include "ReceiveLoop.h"

#include "PortSockets.h"
#include "Record.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <vector>

namespace bmidi
{
namespace
{

// Messages taken from one connection before the others get their turn.
constexpr int burstPerConnection = 64;

enum : std::size_t
{
    wakeSlot,
    listenSlot,
    firstConnectionSlot
};

} // namespace

struct ReceiveLoop::Worker
{
    UniqueFd listening;
    UniqueFd wakeRead;
    UniqueFd wakeWrite;
    Handler handler;
    std::atomic<bool> stopping{false};

    void run();
    void acceptAll(std::vector<pollfd>& slots);
    // False when the connection ended.
    bool drain(int connection, std::vector<unsigned char>& buffer);
};

void ReceiveLoop::Worker::run()
{
    std::vector<pollfd> slots{{wakeRead.get(), POLLIN, 0}, {listening.get(), POLLIN, 0}};
    std::vector<unsigned char> buffer(recordHeaderBytes + maxMessageBytes);
    while (!stopping.load(std::memory_order_acquire))
    {
        if (::poll(slots.data(), slots.size(), -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (slots[listenSlot].revents & POLLIN)
            acceptAll(slots);
        for (std::size_t i = firstConnectionSlot; i < slots.size();)
        {
            if (slots[i].revents != 0 && !drain(slots[i].fd, buffer))
            {
                ::close(slots[i].fd);
                slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
                ++i;
        }
    }
    for (std::size_t i = firstConnectionSlot; i < slots.size(); ++i)
        ::close(slots[i].fd);
}

void ReceiveLoop::Worker::acceptAll(std::vector<pollfd>& slots)
{
    for (;;)
    {
        const int connection = ::accept4(listening.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        slots.push_back({connection, POLLIN, 0});
    }
}

bool ReceiveLoop::Worker::drain(int connection, std::vector<unsigned char>& buffer)
{
    for (int taken = 0; taken < burstPerConnection; ++taken)
    {
        if (stopping.load(std::memory_order_acquire))
            return true;
        const ssize_t got = ::recv(connection, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got > static_cast<ssize_t>(recordHeaderBytes))
        {
            RecordHeader header;
            std::memcpy(&header, buffer.data(), recordHeaderBytes);
            handler(buffer.data() + recordHeaderBytes, static_cast<int>(got - recordHeaderBytes),
                    header.lostBefore);
            continue;
        }
        // A record too short to carry a message is not one of ours; it is skipped.
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        // Senders never send empty records, so an empty read is the end of the connection.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

std::unique_ptr<ReceiveLoop> ReceiveLoop::start(UniqueFd listeningSocket, Handler handler)
{
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0)
        return nullptr;
    auto worker = std::make_shared<Worker>();
    worker->listening = std::move(listeningSocket);
    worker->wakeRead.reset(wake[0]);
    worker->wakeWrite.reset(wake[1]);
    worker->handler = std::move(handler);

    // The thread starts with every signal blocked, so the application's handlers run on its own
    // threads and a signal never interrupts a callback.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread thread;
    try
    {
        thread = std::thread([worker] { worker->run(); });
    }
    catch (const std::system_error&)
    {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!thread.joinable())
        return nullptr;
    pthread_setname_np(thread.native_handle(), "bmidi receive");
    return std::unique_ptr<ReceiveLoop>(new ReceiveLoop(std::move(worker), std::move(thread)));
}

ReceiveLoop::ReceiveLoop(std::shared_ptr<Worker> sharedWorker, std::thread runningThread)
    : worker(std::move(sharedWorker))
    , thread(std::move(runningThread))
{
}

ReceiveLoop::~ReceiveLoop()
{
    worker->stopping.store(true, std::memory_order_release);
    const char wake = 1;
    while (::write(worker->wakeWrite.get(), &wake, 1) < 0 && errno == EINTR)
    {
    }
    // The thread holds its own reference to the worker, so it may outlive this object.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

} // namespace bmidi
