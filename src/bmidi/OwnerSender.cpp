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
    UniqueFd lock = lockFile(folder->fd(), PortFolder::lockName, LockKind::shared, false);
    if (!lock)
        return BMIDI_ERR_REFUSED;
    out.reset(new OwnerSender(std::move(lock), std::move(folder)));
    return BMIDI_OK;
}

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
