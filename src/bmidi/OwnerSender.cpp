/*
 * Takes a shared lock on the port and passes messages to the fanout for as long as the connection
 * lives.
 */
#include "OwnerSender.h"

#include "FileLock.h"
#include "bmidilib2.h"

namespace bmidi
{

int OwnerSender::open(const std::string& busDirectory, std::uint64_t portId,
                      std::unique_ptr<OwnerConnection>& out)
{
    auto folder = PortFolder::open(busDirectory, portId);
    if (folder == nullptr)
        return BMIDI_ERR_NO_PORT;
    bool heldElsewhere = false;
    // Succeeds beside other senders but conflicts with a receiver's exclusive lock. Zero patience
    // means a single try.
    UniqueFd lock = lockFile(folder->fd(), PortFolder::lockName, folder->path() + "/" + PortFolder::lockName,
                             LockKind::shared, std::chrono::milliseconds(0), &heldElsewhere);
    if (!lock)
        return heldElsewhere ? BMIDI_ERR_REFUSED : BMIDI_ERR_SYSTEM;
    out.reset(new OwnerSender(std::move(lock), std::move(folder)));
    return BMIDI_OK;
}

// lock is declared before fanout, so it is destroyed after it and covers the fanout's whole life.
OwnerSender::OwnerSender(UniqueFd directionLock, std::unique_ptr<PortFolder> folder)
    : lock(std::move(directionLock))
    , fanout(std::move(folder))
{
}

int OwnerSender::send(const unsigned char* bytes, int count)
{
    return fanout.send(bytes, count);
}

} // namespace bmidi
