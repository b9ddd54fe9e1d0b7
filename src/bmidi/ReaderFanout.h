// Sends each message to every reader of one port, never waiting for one: a reader whose queue is
// full loses the message and the others do not notice. The reader list is looked at again only
// when the port's generation has moved, so a send with no change costs one atomic load.
#pragma once

#include "Outlet.h"
#include "PortFolder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bmidi
{

class ReaderFanout
{
public:
    explicit ReaderFanout(std::unique_ptr<PortFolder> portFolder);

    // Safe from several threads at once; each thread's messages keep their order. Returns a BMIDI
    // result: BMIDI_ERR_NO_PORT once the port was removed.
    int send(const unsigned char* bytes, int count);

    // Messages that readers lost because their queues were full, counted once per reader.
    std::int64_t lostCount() const { return lost.load(std::memory_order_relaxed); }

private:
    void rescan();
    void forget(std::size_t linkIndex);

    struct Link
    {
        std::string name;
        Outlet outlet;
    };

    std::unique_ptr<PortFolder> folder;
    std::mutex mutex;
    bool scanned = false;
    std::uint64_t seenGeneration = 0;
    std::vector<Link> links;
    std::atomic<std::int64_t> lost{0};
};

} // namespace bmidi
