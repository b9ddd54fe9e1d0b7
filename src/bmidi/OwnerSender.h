// Mode 1: the owner sends and every reader of the application side receives. Holds the port's
// direction lock shared, so several senders (two copies of a program) may use one port while
// nobody can receive on it.
#pragma once

#include "OwnerConnection.h"
#include "ReaderFanout.h"
#include "UniqueFd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bmidi
{

class OwnerSender final : public OwnerConnection
{
public:
    // A BMIDI result; BMIDI_ERR_REFUSED while someone receives on the port.
    static int open(const std::string& busDirectory, std::uint64_t portId,
                    std::unique_ptr<OwnerConnection>& out);

    int send(const unsigned char* bytes, int count) override;
    std::int64_t lostCount() const override { return fanout.lostCount(); }

private:
    OwnerSender(UniqueFd directionLock, std::unique_ptr<PortFolder> folder);

    UniqueFd lock;
    ReaderFanout fanout;
};

} // namespace bmidi
