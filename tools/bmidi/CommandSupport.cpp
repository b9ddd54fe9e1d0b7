#include "Commands.h"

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

bool busAvailable()
{
    if (BMIDI_IsBusInstalled() != 0)
        return true;
    const char* explicitPath = std::getenv("BMIDI_BUS_DIR");
    complain(1, std::string("no usable bus directory") +
                    (explicitPath != nullptr ? std::string(" at ") + explicitPath : std::string()));
    return false;
}

} // namespace bmidi::tool
