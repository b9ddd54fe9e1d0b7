/*
 * Prints the bus's ports as tab-separated lines, checking the command line before it touches the
 * bus.
 */
#include "BusListing.h"
#include "Commands.h"
#include "ExitCodes.h"

#include <cstdio>

namespace bmidi::tool
{

int listCommand(const Arguments& arguments)
{
    if (arguments.size() > 1)
        return complain(exitBadInput, "usage: bmidi list [OWNER]");
    if (!busAvailable())
        return exitFailure;
    const auto ports = listBusPorts();
    if (!ports)
        return complainAboutBus(exitFailure, "the bus cannot be read");
    // The owner must match exactly; one without ports prints nothing and still counts as success.
    for (const auto& port : *ports)
        if (arguments.empty() || port.owner == arguments[0])
            std::printf("%s\t%d\t%s\n", port.owner.c_str(), port.index, port.name.c_str());
    return exitSuccess;
}

} // namespace bmidi::tool
