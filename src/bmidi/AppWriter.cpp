/*
 * Sends messages to the socket of a port's owner. Opening only needs the port's folder; the
 * connection is made by the first write and kept for later ones. A mutex covers the whole write
 * because callers on several threads would share that one connection.
 */
#include "AppWriter.h"

#include "PortSockets.h"

namespace bmidi
{

int AppWriter::open(const std::string& busDirectory, std::uint64_t portId, std::unique_ptr<AppWriter>& out)
{
    auto folder = PortFolder::open(busDirectory, portId);
    if (folder == nullptr)
        return BMIDI_ERR_NO_PORT;
    out.reset(new AppWriter(std::move(folder)));
    return BMIDI_OK;
}

AppWriter::AppWriter(std::unique_ptr<PortFolder> portFolder)
    : folder(std::move(portFolder))
{
}

int AppWriter::write(const unsigned char* bytes, int count)
{
    const std::lock_guard<std::mutex> guard(mutex);
    // Checked on every write, since a port can be removed while the connection is still held.
    if (folder->state().removed())
    {
        outlet.reset();
        return BMIDI_ERR_NO_PORT;
    }
    // A second attempt covers an owner that reconnected since the last write.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (!outlet)
        {
            int error = 0;
            UniqueFd connection = connectTo(*folder, PortFolder::ownerSocketName, error);
            if (!connection)
                return BMIDI_ERR_REFUSED;
            outlet.emplace(std::move(connection));
        }
        switch (outlet->sendWaiting(bytes, count))
        {
            case Outlet::Delivery::sent:
                return BMIDI_OK;
            case Outlet::Delivery::dropped:
                // No retry here: the connection is kept and only this message is lost.
                return BMIDI_ERR_SYSTEM;
            case Outlet::Delivery::gone:
                // Emptying the outlet makes the second attempt connect afresh; if that one is gone
                // too, the write is refused.
                outlet.reset();
                break;
        }
    }
    return BMIDI_ERR_REFUSED;
}

} // namespace bmidi
