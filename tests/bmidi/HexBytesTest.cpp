/*
 * Checks that hex digits given as a list of arguments become bytes, and that bytes print as
 * upper-case pairs with spaces between them.
 */
#include "HexBytes.h"

#include <gtest/gtest.h>

using bmidi::tool::formatHexBytes;
using bmidi::tool::parseHexBytes;

namespace
{

TEST(HexBytesTest, ReadsHexBytePairsAndRejectsAnythingElse)
{
    using Bytes = std::vector<unsigned char>;
    const Bytes noteOn{0x90, 0x3C, 0x64};
    struct Case
    {
        std::vector<std::string> arguments;
        std::optional<Bytes> expected;
    };
    // Digits have to pair up within one argument, so 90 followed by 3 fails, and a blank argument
    // spoils a good one beside it.
    const Case cases[] = {
        {{"90", "3C", "64"}, noteOn}, {{"90 3c 64"}, noteOn},   {{"903C64"}, noteOn},   {{"9"}, std::nullopt},
        {{"90", "3"}, std::nullopt},  {{"0x90"}, std::nullopt}, {{"zz"}, std::nullopt}, {{""}, std::nullopt},
        {{"90", " "}, std::nullopt},  {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseHexBytes(c.arguments), c.expected) << testing::PrintToString(c.arguments);
    EXPECT_EQ(formatHexBytes(noteOn.data(), 3), "90 3C 64");
}

} // namespace
