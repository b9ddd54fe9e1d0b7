// What bmidi's exit status tells a script.
#pragma once

namespace bmidi::tool
{

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;  // the bus or the port could not do it
constexpr int exitBadInput = 2; // the command line was wrong; the bus was not touched

} // namespace bmidi::tool
