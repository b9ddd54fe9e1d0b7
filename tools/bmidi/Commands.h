// The bmidi commands; each takes the arguments after its name and returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace bmidi::tool
{

using Arguments = std::vector<std::string>;

struct Command
{
    int (*run)(const Arguments& arguments);
    const char* usage;
};

int listCommand(const Arguments& arguments);
int monitorCommand(const Arguments& arguments);
int sendCommand(const Arguments& arguments);
int addCommand(const Arguments& arguments);
int removeCommand(const Arguments& arguments);

// One line on stderr, prefixed with the program's name; returns status for the caller to return.
int complain(int status, const std::string& message);

// One line on stderr with what the bus library said about its last failure, or the fallback.
int complainAboutBus(int status, const std::string& fallback);

// False (after saying so) when the bus directory is unusable.
bool busAvailable();

} // namespace bmidi::tool
