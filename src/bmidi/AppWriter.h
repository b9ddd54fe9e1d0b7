// Writes to the mode-2 owner of a port. Connects when it first writes and again after the owner
// went away, so a writer opened before the owner, or kept across an owner's restart, works.
#pragma once

#include "AppConnection.h"
#include "Outlet.h"
#include "PortFolder.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace bmidi
{

class AppWriter final : public BMIDI_AppConnection
{
public:
    // A BMIDI result.
    static int open(const std::string& busDirectory, std::uint64_t portId, std::unique_ptr<AppWriter>& out);

    // BMIDI_ERR_REFUSED when nobody receives on the port; BMIDI_ERR_SYSTEM when the owner stopped
    // reading and the message was dropped.
    int write(const unsigned char* bytes, int count) override;

private:
    explicit AppWriter(std::unique_ptr<PortFolder> portFolder);

    std::unique_ptr<PortFolder> folder;
    std::mutex mutex;
    std::optional<Outlet> outlet;
};

} // namespace bmidi
