// The small record a port's processes share through a memory-mapped file: a generation that
// changes whenever a reader comes or goes (so a sender knows with one load when to look again),
// and whether the port was removed.
#pragma once

#include <cstdint>
#include <memory>

namespace bmidi
{

class PortState
{
public:
    // Maps the state file at dirFd/name; created zero-filled when create is set.
    static std::unique_ptr<PortState> map(int dirFd, bool create);
    ~PortState();
    PortState(const PortState&) = delete;
    PortState& operator=(const PortState&) = delete;

    std::uint64_t generation() const;
    void announceChange();
    bool removed() const;
    void markRemoved();

private:
    struct Shared
    {
        std::uint64_t generation;
        std::uint32_t removed;
    };
    explicit PortState(Shared* memory);
    Shared* shared;
};

} // namespace bmidi
