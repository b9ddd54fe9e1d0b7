#include "engine/EnginePass.h"

#include "engine/PortOutbox.h"

#include <array>

namespace
{
// Outboxes one pass may reach: one per processor, and a process has one (tests build two).
constexpr int maxOutboxes = 8;

struct Posted
{
    PortOutbox* outbox;
    std::uint64_t ports;
};

struct ThreadPass
{
    int depth = 0;
    std::array<Posted, maxOutboxes> posted{};
    int numPosted = 0;
};

thread_local ThreadPass current;
} // namespace

EnginePass::EnginePass()
{
    ++current.depth;
}

EnginePass::~EnginePass()
{
    if (--current.depth > 0)
        return;
    // Writing may run code that opens passes of its own; they start from an empty list.
    const auto posted = current.posted;
    const int count = std::exchange(current.numPosted, 0);
    for (int i = 0; i < count; ++i)
    {
        posted[(size_t)i].outbox->drain(posted[(size_t)i].ports);
        posted[(size_t)i].outbox->releaseDrain();
    }
}

bool EnginePass::isOpen()
{
    return current.depth > 0;
}

void EnginePass::drainAtEnd(PortOutbox& outbox, int port)
{
    const auto bit = std::uint64_t{1} << (port & (PortOutbox::maxPorts - 1));
    for (int i = 0; i < current.numPosted; ++i)
    {
        if (current.posted[(size_t)i].outbox == &outbox)
        {
            current.posted[(size_t)i].ports |= bit;
            return;
        }
    }
    jassert(current.numPosted < maxOutboxes);
    if (current.numPosted < maxOutboxes)
    {
        outbox.claimDrain();
        current.posted[(size_t)current.numPosted++] = {&outbox, bit};
    }
}
