// bmidi add and bmidi remove.

#include "Commands.h"
#include "ExitCodes.h"
#include "bmidilib2.h"

#include <charconv>

namespace bmidi::tool
{

// Checks the argument count before touching the bus, so a usage mistake gives exitBadInput even
// when no bus is available. Results the caller can cure by choosing other names also give
// exitBadInput; everything else counts as a bus failure and gives exitFailure.
int addCommand(const Arguments& arguments)
{
    if (arguments.size() != 2)
        return complain(exitBadInput, "usage: bmidi add OWNER PORT");
    if (!busAvailable())
        return exitFailure;
    const int result = BMIDI_AddPort(arguments[0].c_str(), arguments[1].c_str(), "", nullptr);
    switch (result)
    {
        case BMIDI_OK:
            return exitSuccess;
        case BMIDI_ERR_EXISTS:
            return complain(exitBadInput,
                            arguments[0] + " already has a port named \"" + arguments[1] + "\"");
        case BMIDI_ERR_ARGUMENT:
            return complain(exitBadInput, "owner and port names must be non-empty UTF-8 without control "
                                          "characters (tabs and line breaks included)");
        default:
            return complainAboutBus(exitFailure,
                                    "cannot add the port (error " + std::to_string(result) + ")");
    }
}

int removeCommand(const Arguments& arguments)
{
    if (arguments.size() != 2)
        return complain(exitBadInput, "usage: bmidi remove OWNER INDEX");
    const std::string& text = arguments[1];
    int index = -1;
    // The whole text must be one number that fits an int. "3x" parses as 3 but stops before the x,
    // so end falls short and it is refused; "-1" parses completely and is caught by the index < 0
    // test; empty or overflowing text sets error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc() || end != text.data() + text.size() || index < 0)
        return complain(exitBadInput, "INDEX must be a port index (0, 1, ...), not \"" + text + "\"");
    if (!busAvailable())
        return exitFailure;
    const int result = BMIDI_RemovePort(arguments[0].c_str(), index);
    // A well-formed index can still name no port of this owner, which only the library can tell;
    // it counts as bad input, not as a bus failure.
    if (result == BMIDI_ERR_NO_PORT)
        return complain(exitBadInput, arguments[0] + " has no port " + text);
    if (result != BMIDI_OK)
        return complainAboutBus(exitFailure, "cannot remove the port (error " + std::to_string(result) + ")");
    return exitSuccess;
}

} // namespace bmidi::tool
