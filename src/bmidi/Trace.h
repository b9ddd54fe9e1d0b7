// A record of API calls for tests: when BMIDI_TRACE names a file, every call appends one line
// "CallName<TAB>arguments" to it (arguments separated by tabs, message bytes in hex). The
// variable is looked at on every call, so a test may name a new file at any time; an unset trace
// costs one environment lookup per call.
#pragma once

#include <cstdint>
#include <string>

namespace bmidi::trace
{

bool enabled();
void write(const char* call, const std::string& arguments);

struct Bytes
{
    const unsigned char* data;
    int count;
};

inline std::string text(const char* value)
{
    return value == nullptr ? "(null)" : value;
}
inline std::string text(int value)
{
    return std::to_string(value);
}
inline std::string text(const void* value)
{
    return value == nullptr ? "(null)" : std::to_string(reinterpret_cast<std::uintptr_t>(value));
}
std::string text(Bytes bytes);

template<typename... Arguments>
void call(const char* name, const Arguments&... arguments)
{
    if (!enabled())
        return;
    std::string line;
    [[maybe_unused]] auto append = [&line, first = true](const std::string& argument) mutable
    {
        if (!first)
            line += '\t';
        line += argument;
        first = false;
    };
    (append(text(arguments)), ...);
    write(name, line);
}

} // namespace bmidi::trace
