#pragma once

#include <optional>

/** The program's own command line, answered before any window, port or file is made: --help and
    --version print and end the program; anything else it does not know is refused. Returns the exit
    status when the program is to end, nothing when it is to start. */
std::optional<int> answerCommandLine(int argc, const char* const* argv);
