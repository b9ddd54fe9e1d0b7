#include "BusListing.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "HexBytes.h"
#include "bmidilib2.h"

namespace bmidi::tool
{

int sendCommand(const Arguments& arguments)
{
    if (arguments.size() < 2)
        return complain(exitBadInput, "usage: bmidi send PORT HEX...");
    const auto bytes = parseHexBytes(Arguments(arguments.begin() + 1, arguments.end()));
    if (!bytes)
        return complain(exitBadInput, "message bytes must be pairs of hex digits, as in 90 3C 64");
    if (!busAvailable())
        return exitFailure;
    const std::string& name = arguments[0];
    if (!hasPortNamed(listBusPorts(), name))
        return complain(exitBadInput, "no port named \"" + name + "\"");

    int error = BMIDI_OK;
    BMIDI_AppConnection* writer = BMIDI_AppOpenWriter(name.c_str(), &error);
    if (writer == nullptr)
        return complain(exitFailure,
                        "cannot write to \"" + name + "\" (error " + std::to_string(error) + ")");
    const int result = BMIDI_AppWrite(writer, bytes->data(), static_cast<int>(bytes->size()));
    BMIDI_AppClose(writer);
    if (result == BMIDI_ERR_REFUSED)
        return complain(exitFailure, "nobody receives on \"" + name + "\"");
    if (result != BMIDI_OK)
        return complain(exitFailure, "the message to \"" + name + "\" was not delivered (error " +
                                         std::to_string(result) + ")");
    return exitSuccess;
}

} // namespace bmidi::tool
