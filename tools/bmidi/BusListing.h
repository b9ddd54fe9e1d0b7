// The ports on the bus as the application side lists them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bmidi::tool
{

struct ListedPort
{
    std::string owner;
    int index = 0;
    std::string name;
};

// Nothing when the bus cannot be read (BMIDI_GetLastError says why).
std::optional<std::vector<ListedPort>> listBusPorts();

bool hasPortNamed(const std::vector<ListedPort>& ports, const std::string& name);

} // namespace bmidi::tool
