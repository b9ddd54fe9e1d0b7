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
    for (const auto& port : listBusPorts())
        if (arguments.empty() || port.owner == arguments[0])
            std::printf("%s\t%d\t%s\n", port.owner.c_str(), port.index, port.name.c_str());
    return exitSuccess;
}

} // namespace bmidi::tool
