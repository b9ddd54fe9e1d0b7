// MIDI bytes as text: pairs of hex digits, the form amidi reads and prints.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bmidi::tool
{

// Every argument holds one or more whitespace-separated tokens of hex digit pairs ("90 3C 64",
// "903C64"). Nothing when a token is malformed or there are no bytes at all.
std::optional<std::vector<unsigned char>> parseHexBytes(const std::vector<std::string>& arguments);

// "90 3C 64"
std::string formatHexBytes(const unsigned char* bytes, int count);

} // namespace bmidi::tool
