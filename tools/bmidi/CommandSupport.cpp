/*
 * Gives the commands their shared error output and the check they make before using the bus.
 */
#include "Commands.h"

#include "ExitCodes.h"
#include "bmidilib2.h"

#include <cstdio>
#include <cstdlib>

namespace bmidi::tool
{

int complain(int status, const std::string& message)
{
    std::fprintf(stderr, "bmidi: %s\n", message.c_str());
    return status;
}

int complainAboutBus(int status, const std::string& fallback)
{
    const std::string reason = BMIDI_GetLastError();
    return complain(status, reason.empty() ? fallback : reason);
}

bool busAvailable()
{
    if (BMIDI_IsBusInstalled() != 0)
        return true;
    const char* explicitPath = std::getenv("BMIDI_BUS_DIR");
    // The library's own reason comes first; the text built here, with the BMIDI_BUS_DIR path if
    // set, is printed only when that reason is empty.
    complainAboutBus(exitFailure,
                     std::string("no usable bus directory") +
                         (explicitPath != nullptr ? std::string(" at ") + explicitPath : std::string()));
    return false;
}

} // namespace bmidi::tool
