/*
 * Turns hex text into bytes and back. Parsing is all or nothing: the first malformed token
 * discards what was read so far.
 */
#include "HexBytes.h"

#include <sstream>

namespace bmidi::tool
{
namespace
{

int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::vector<unsigned char>> parseHexBytes(const std::vector<std::string>& arguments)
{
    std::vector<unsigned char> bytes;
    for (const auto& argument : arguments)
    {
        std::istringstream tokens(argument);
        std::string token;
        bool anyToken = false;
        while (tokens >> token)
        {
            anyToken = true;
            // Digits pair up within one token only, so "9 0" is refused and not read as 90.
            if (token.size() % 2 != 0)
                return std::nullopt;
            for (std::size_t i = 0; i < token.size(); i += 2)
            {
                const int high = hexDigitValue(token[i]);
                const int low = hexDigitValue(token[i + 1]);
                if (high < 0 || low < 0)
                    return std::nullopt;
                // "3C" gives 3 * 16 + 12 = 60.
                bytes.push_back(static_cast<unsigned char>(high * 16 + low));
            }
        }
        // An empty or blank argument fails the whole parse, even beside valid ones.
        if (!anyToken)
            return std::nullopt;
    }
    // Reached with no bytes only when there were no arguments.
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

std::string formatHexBytes(const unsigned char* bytes, int count)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ' ';
        // The high four bits come first: 60 is printed as "3C".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace bmidi::tool
