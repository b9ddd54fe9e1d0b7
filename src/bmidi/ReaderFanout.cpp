/*
 * Keeps one open connection per reader of a port and writes each message to them in turn under a
 * mutex. When the shared generation differs from the one last seen, send first matches its
 * connections against the socket names now in the folder. A connection found gone during delivery
 * is dropped at once, without waiting for the generation to move.
 */
#include "ReaderFanout.h"

#include "PortSockets.h"
#include "bmidilib2.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace bmidi
{

ReaderFanout::ReaderFanout(std::unique_ptr<PortFolder> portFolder)
    : folder(std::move(portFolder))
{
}

int ReaderFanout::send(const unsigned char* bytes, int count)
{
    const std::lock_guard<std::mutex> guard(mutex);
    const std::uint64_t generation = folder->state().generation();
    // A port's generation may still be 0, the starting value of seenGeneration, so scanned forces
    // the first scan.
    if (!scanned || generation != seenGeneration)
    {
        // Taken before listing: a reader announced after this point triggers another scan.
        seenGeneration = generation;
        scanned = true;
        if (folder->state().removed())
        {
            links.clear();
            return BMIDI_ERR_NO_PORT;
        }
        rescan();
    }
    else if (folder->state().removed())
        return BMIDI_ERR_NO_PORT;

    for (std::size_t i = 0; i < links.size();)
    {
        const auto delivery = links[i].outlet.sendNow(bytes, count);
        if (delivery == Outlet::Delivery::dropped)
            lost.fetch_add(1, std::memory_order_relaxed);
        // forget moves the next link into position i, so i advances only when the link stays.
        if (delivery == Outlet::Delivery::gone)
            forget(i);
        else
            ++i;
    }
    return BMIDI_OK;
}

void ReaderFanout::rescan()
{
    const std::vector<std::string> present = folder->readerNames();
    std::erase_if(links, [&](const Link& link)
                  { return std::find(present.begin(), present.end(), link.name) == present.end(); });
    for (const auto& name : present)
    {
        if (std::any_of(links.begin(), links.end(), [&](const Link& link) { return link.name == name; }))
            continue;
        int error = 0;
        UniqueFd connection = connectTo(*folder, name, error);
        // After other errors the name stays, and the next rescan tries it again.
        if (connection)
            links.push_back({name, Outlet(std::move(connection))});
        else if (error == ECONNREFUSED)
            ::unlinkat(folder->fd(), name.c_str(), 0); // its process died without closing
    }
}

// The reader closed or its process died; a dead process cannot take its socket's name away itself.
void ReaderFanout::forget(std::size_t linkIndex)
{
    ::unlinkat(folder->fd(), links[linkIndex].name.c_str(), 0);
    links.erase(links.begin() + static_cast<std::ptrdiff_t>(linkIndex));
}

} // namespace bmidi
