/*
 * Maps a small state file as shared memory, so a change made by one process can be read by the
 * others with a plain atomic load. A process that changes something adds one to the counter, and
 * the others compare it with the value they last saw.
 */
#include "PortState.h"

#include "BusFile.h"
#include "UniqueFd.h"

#include <atomic>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace bmidi
{
namespace
{

constexpr const char* stateFile = "state";
// An atomic with a lock would use one private to each process, which excludes nobody else.
static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free);

} // namespace

std::unique_ptr<PortState> PortState::map(int dirFd, bool create)
{
    UniqueFd file = openBusFile(dirFd, stateFile, O_RDWR | (create ? O_CREAT : 0), stateFile);
    if (!file)
        return nullptr;
    if (create && ::ftruncate(file.get(), sizeof(Shared)) != 0)
        return nullptr;
    struct stat info = {};
    // Touching a mapped page wholly past the end of the file raises SIGBUS, so a short file is
    // refused first.
    if (::fstat(file.get(), &info) != 0 || info.st_size < static_cast<off_t>(sizeof(Shared)))
        return nullptr;
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
    if (memory == MAP_FAILED)
        return nullptr;
    return std::unique_ptr<PortState>(new PortState(static_cast<Shared*>(memory)));
}

PortState::PortState(Shared* memory)
    : shared(memory)
{
}

PortState::~PortState()
{
    ::munmap(shared, sizeof(Shared));
}

// The fields live in memory other processes write, so every access is atomic; the 64-bit
// counter is lock-free and address-free on the platforms we build for.
std::uint64_t PortState::generation() const
{
    return std::atomic_ref<std::uint64_t>(shared->generation).load(std::memory_order_acquire);
}

void PortState::announceChange()
{
    std::atomic_ref<std::uint64_t>(shared->generation).fetch_add(1, std::memory_order_acq_rel);
}

bool PortState::removed() const
{
    return std::atomic_ref<std::uint32_t>(shared->removed).load(std::memory_order_acquire) != 0;
}

void PortState::markRemoved()
{
    // Flag first, counter second: whoever loads the new generation then also sees the removal.
    std::atomic_ref<std::uint32_t>(shared->removed).store(1, std::memory_order_release);
    announceChange();
}

} // namespace bmidi
