#include "AppReader.h"

#include "FileLock.h"

#include "PortSockets.h"

#include <atomic>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace bmidi
{
namespace
{

// Unique among the living and the dead: a pid can come back, and a dead reader's socket may still
// lie in the folder until a sender clears it away.
std::string uniqueReaderName()
{
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto stamp = static_cast<unsigned long long>(now.tv_sec) * 1000000000ULL +
                       static_cast<unsigned long long>(now.tv_nsec);
    return PortFolder::readerPrefix + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(stamp);
}

} // namespace

int AppReader::open(const std::string& busDirectory, std::uint64_t portId, BMIDI_AppReceiveCallback callback,
                    void* user, std::unique_ptr<AppReader>& out)
{
    auto folder = PortFolder::open(busDirectory, portId);
    if (folder == nullptr)
        return BMIDI_ERR_NO_PORT;
    // A port its owner holds for receiving is that owner's alone, as it is to a second owner. The
    // direction lock is only looked at: a reader does not keep the owner from receiving later.
    bool heldElsewhere = false;
    if (!lockFile(folder->fd(), PortFolder::lockName, folder->path() + "/" + PortFolder::lockName,
                  LockKind::shared, std::chrono::milliseconds(0), &heldElsewhere) &&
        heldElsewhere)
        return BMIDI_ERR_REFUSED;
    std::unique_ptr<AppReader> reader(new AppReader(std::move(folder), uniqueReaderName()));
    UniqueFd listening = listenAs(*reader->folder, reader->name);
    if (!listening)
        return BMIDI_ERR_SYSTEM;
    auto* const lost = &reader->lost;
    reader->loop = ReceiveLoop::start(
        std::move(listening),
        [callback, user, lost](const unsigned char* bytes, int count, std::uint32_t lostBefore)
        {
            // Counted before the callback, so the callback can see it.
            if (lostBefore > 0)
                lost->fetch_add(lostBefore, std::memory_order_relaxed);
            callback(bytes, count, user);
        });
    if (reader->loop == nullptr)
        return BMIDI_ERR_SYSTEM;
    reader->folder->state().announceChange();
    // A removal that raced with this open would leave the reader listening on a dead port.
    if (reader->folder->state().removed())
        return BMIDI_ERR_NO_PORT;
    out = std::move(reader);
    return BMIDI_OK;
}

AppReader::AppReader(std::unique_ptr<PortFolder> portFolder, std::string socketName)
    : folder(std::move(portFolder))
    , name(std::move(socketName))
{
}

AppReader::~AppReader()
{
    loop.reset();
    ::unlinkat(folder->fd(), name.c_str(), 0);
    folder->state().announceChange();
}

} // namespace bmidi
