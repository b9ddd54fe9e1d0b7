/*
 * Claims a port step by step: folder, exclusive lock, listening socket, then a loop that hands
 * messages to the callback. The destructor goes backwards, and the lock is released last of what
 * other processes can see.
 */
#include "OwnerReceiver.h"

#include "FileLock.h"
#include "PortSockets.h"

#include <fcntl.h>
#include <unistd.h>

namespace bmidi
{

int OwnerReceiver::open(const std::string& busDirectory, std::uint64_t portId, BMIDI_ReceiveCallback callback,
                        void* user, std::unique_ptr<OwnerConnection>& out)
{
    auto folder = PortFolder::open(busDirectory, portId);
    if (folder == nullptr)
        return BMIDI_ERR_NO_PORT;
    bool heldElsewhere = false;
    UniqueFd lock = lockFile(folder->fd(), PortFolder::lockName, folder->path() + "/" + PortFolder::lockName,
                             LockKind::exclusive, std::chrono::milliseconds(0), &heldElsewhere);
    if (!lock)
        return heldElsewhere ? BMIDI_ERR_REFUSED : BMIDI_ERR_SYSTEM;

    // Takes over folder and lock before the socket exists, so the error returns below clean up
    // through the destructor while the lock is still held.
    std::unique_ptr<OwnerReceiver> receiver(new OwnerReceiver(std::move(folder), std::move(lock)));
    // With the lock held exclusively, a socket left under this name belongs to a dead owner.
    UniqueFd listening = listenAs(*receiver->folder, PortFolder::ownerSocketName);
    if (!listening)
        return BMIDI_ERR_SYSTEM;
    // The same pointer BMIDI_Connect gives out; moving the unique_ptr into out does not move the
    // object.
    void* const handle = receiver->handle();
    receiver->loop = ReceiveLoop::start(
        std::move(listening), [callback, handle, user](const unsigned char* bytes, int count, std::uint32_t)
        { callback(handle, bytes, count, user); });
    if (receiver->loop == nullptr)
        return BMIDI_ERR_SYSTEM;
    out = std::move(receiver);
    return BMIDI_OK;
}

OwnerReceiver::OwnerReceiver(std::unique_ptr<PortFolder> portFolder, UniqueFd directionLock)
    : folder(std::move(portFolder))
    , lock(std::move(directionLock))
{
}

OwnerReceiver::~OwnerReceiver()
{
    // Ends callbacks before the socket name goes. After a failed open loop is null, and reset does
    // nothing.
    loop.reset();
    // Before the lock goes: afterwards the name may already belong to the next owner.
    ::unlinkat(folder->fd(), PortFolder::ownerSocketName, 0);
}

} // namespace bmidi
