/*
 * Sends one message, given as hex digits on the command line, to a named port. The bytes are
 * parsed and measured before the bus is contacted, so malformed input is reported even without a
 * bus. The port name is then looked up in the listing, and a writer is opened for a single write
 * and closed again.
 */
#include "BusListing.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "HexBytes.h"
#include "bmidilib2.h"

namespace bmidi::tool
{
namespace
{

// The largest message the bus carries.
constexpr std::size_t largestMessage = 65536;

} // namespace

int sendCommand(const Arguments& arguments)
{
    if (arguments.size() < 2)
        return complain(exitBadInput, "usage: bmidi send PORT HEX...");
    const auto bytes = parseHexBytes(Arguments(arguments.begin() + 1, arguments.end()));
    if (!bytes)
        return complain(exitBadInput, "message bytes must be pairs of hex digits, as in 90 3C 64");
    if (bytes->size() > largestMessage)
        return complain(exitBadInput, "a message holds at most " + std::to_string(largestMessage) +
                                          " bytes; this one has " + std::to_string(bytes->size()));
    if (!busAvailable())
        return exitFailure;
    const std::string& name = arguments[0];
    const auto ports = listBusPorts();
    if (!ports)
        return complainAboutBus(exitFailure, "the bus cannot be read");
    if (!hasPortNamed(*ports, name))
        return complain(exitBadInput, "no port named \"" + name + "\"");

    // The listing is only a snapshot, so the port can disappear before this call; error carries
    // the reason into the message.
    int error = BMIDI_OK;
    BMIDI_AppConnection* writer = BMIDI_AppOpenWriter(name.c_str(), &error);
    if (writer == nullptr)
        return complainAboutBus(exitFailure,
                                "cannot write to \"" + name + "\" (error " + std::to_string(error) + ")");
    // The cast cannot overflow, since the size was limited to 65536 above. The result is kept
    // until the writer is closed, so each outcome below leaves no open connection.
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
