// The sockets in a port's folder. Each message is one SOCK_SEQPACKET record: message boundaries
// are kept, and unlike datagrams the amount a receiver may have queued is bounded by the
// sender's buffer instead of net.unix.max_dgram_qlen (often 10 messages).
#pragma once

#include "PortFolder.h"
#include "UniqueFd.h"

#include <string>

namespace bmidi
{

// Listens under name, replacing a stale socket of that name in one step, so that a scanning
// sender never finds the name bound but not yet listening and takes it for dead.
UniqueFd listenAs(const PortFolder& folder, const std::string& name);

// Connects without waiting (a message can be sent before the other side accepts). On failure
// returns an empty descriptor with errno in error: ECONNREFUSED for a socket whose process has
// gone, ENOENT for one already closed.
UniqueFd connectTo(const PortFolder& folder, const std::string& name, int& error);

// The largest message the bus carries; larger ones are refused rather than cut.
constexpr int maxMessageBytes = 65536;

// Empty records are refused too: a receiver could not tell one from the end of a connection.
inline bool isCarriableMessage(const unsigned char* bytes, int count)
{
    return bytes != nullptr && count > 0 && count <= maxMessageBytes;
}

} // namespace bmidi
