/*
 * Collects the library's port callbacks into a vector and looks names up in it.
 */
#include "BusListing.h"

#include "bmidilib2.h"

#include <algorithm>

namespace bmidi::tool
{

std::optional<std::vector<ListedPort>> listBusPorts()
{
    std::vector<ListedPort> ports;
    const int count = BMIDI_AppListPorts(
        [](const char* owner, int index, const char* name, void* user) {
            // The strings are copied here, so the list does not depend on the library's memory
            // after the callback.
            static_cast<std::vector<ListedPort>*>(user)->push_back({owner, index, name});
        },
        &ports);
    // An empty bus gives an empty list, not a failure.
    if (count < 0)
        return std::nullopt;
    return ports;
}

bool hasPortNamed(const std::vector<ListedPort>& ports, const std::string& name)
{
    return std::any_of(ports.begin(), ports.end(), [&](const ListedPort& port) { return port.name == name; });
}

} // namespace bmidi::tool
