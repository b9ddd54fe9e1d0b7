// Reads what a port's mode-1 owners send: a listening socket in the port's folder, announced
// through the port's generation once it accepts, so every later send reaches it.
#pragma once

#include "AppConnection.h"
#include "PortFolder.h"
#include "ReceiveLoop.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace bmidi
{

class AppReader final : public BMIDI_AppConnection
{
public:
    // A BMIDI result.
    static int open(const std::string& busDirectory, std::uint64_t portId, BMIDI_AppReceiveCallback callback,
                    void* user, std::unique_ptr<AppReader>& out);

    // No callback starts once this returns.
    ~AppReader() override;

    std::int64_t lostCount() const override { return lost.load(std::memory_order_relaxed); }

private:
    AppReader(std::unique_ptr<PortFolder> portFolder, std::string socketName);

    std::unique_ptr<PortFolder> folder;
    std::string name;
    std::atomic<std::int64_t> lost{0};
    std::unique_ptr<ReceiveLoop> loop;
};

} // namespace bmidi
