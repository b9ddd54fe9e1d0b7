// How a message travels on a port's sockets: one SOCK_SEQPACKET record holding a small header and
// then the message's bytes. The header tells the receiver how many messages the sender had to
// drop for it just before this one, so a reader learns of its own losses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bmidi
{

struct RecordHeader
{
    std::uint32_t lostBefore = 0;
};

constexpr std::size_t recordHeaderBytes = sizeof(RecordHeader);

} // namespace bmidi
