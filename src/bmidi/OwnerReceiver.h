// Mode 2: applications write and the owner receives, on a library thread. Holds the port's
// direction lock exclusively, so nobody else sends or receives on the port meanwhile.
#pragma once

#include "OwnerConnection.h"
#include "PortFolder.h"
#include "ReceiveLoop.h"
#include "UniqueFd.h"
#include "bmidilib2.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bmidi
{

class OwnerReceiver final : public OwnerConnection
{
public:
    // A BMIDI result; BMIDI_ERR_REFUSED while anyone else holds the port.
    static int open(const std::string& busDirectory, std::uint64_t portId, BMIDI_ReceiveCallback callback,
                    void* user, std::unique_ptr<OwnerConnection>& out);

    // No callback starts once this returns.
    ~OwnerReceiver() override;

    int send(const unsigned char*, int) override { return BMIDI_ERR_ARGUMENT; }

private:
    OwnerReceiver(std::unique_ptr<PortFolder> portFolder, UniqueFd directionLock);

    std::unique_ptr<PortFolder> folder;
    UniqueFd lock;
    std::unique_ptr<ReceiveLoop> loop;
};

} // namespace bmidi
