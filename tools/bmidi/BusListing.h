// The ports on the bus as the application side lists them.
#pragma once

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

std::vector<ListedPort> listBusPorts();

bool hasPortNamed(const std::vector<ListedPort>& ports, const std::string& name);

} // namespace bmidi::tool
