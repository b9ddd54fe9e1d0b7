/*
 * Walks the system's linked list of interface addresses once and keeps the usable IPv4 entries as
 * pairs of own and broadcast address. When the list cannot be read the result is empty, so a
 * caller looping over it does nothing.
 */
#include "remote/BroadcastInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace
{
juce::IPAddress fromSocketAddress(const sockaddr* address)
{
    const auto raw = reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
    const auto* bytes = reinterpret_cast<const juce::uint8*>(&raw);
    return juce::IPAddress(bytes[0], bytes[1], bytes[2], bytes[3]);
}
} // namespace

std::vector<BroadcastInterface> findBroadcastInterfaces()
{
    std::vector<BroadcastInterface> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An entry may carry no address at all, and the family must be known before the cast to
        // sockaddr_in.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto flags = entry->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_LOOPBACK) != 0 || (flags & IFF_BROADCAST) == 0 ||
            entry->ifa_broadaddr == nullptr)
            continue;
        BroadcastInterface interface {
            fromSocketAddress(entry->ifa_addr), fromSocketAddress(entry->ifa_broadaddr)
        };
        // An address set without a broadcast address is reported with its own address in that
        // place: sending there would only reach this machine.
        if (interface.broadcast.isNull() || interface.broadcast == interface.address ||
            interface.address == juce::IPAddress::local())
            continue;
        found.push_back(interface);
    }
    freeifaddrs(list);
    return found;
}
