/*
 * Builds tree bodies by hand, byte by byte, so that malformed text can reach
 * RemoteTreeCodec::fromBody as a property name or as a value, and checks that such a body yields
 * no tree while valid text comes back unchanged.
 */
#include "../engine/InvalidUtf8.h"

#include "remote/RemoteTreeCodec.h"

#include <gtest/gtest.h>

namespace
{
void append(std::string& body, size_t value)
{
    // The framework's compressed int: a byte count, then the value's bytes, lowest first.
    std::string digits;
    // Zero yields no digits, so it is written as the single byte 0; 300 is written as 02 2C 01.
    for (; value > 0; value >>= 8)
        digits += (char)(value & 0xff);
    body += (char)digits.size();
    body += digits;
}

/** "T" with the one property name = a string, and no children. */
juce::MemoryBlock oneString(const std::string& name, const std::string& value)
{
    std::string body = std::string("T") + '\0';
    append(body, 1);
    body += name + '\0';
    // The size also counts the type byte before the text and the null after it: "value" gives 7.
    append(body, value.size() + 2);
    body += '\x05' + value + '\0';
    append(body, 0);
    return {body.data(), body.size()};
}

TEST(RemoteText, NamesAndStringsThatAreNotUtf8AreRefused)
{
    for (const auto& s : invalidutf8::invalidSequences())
    {
        SCOPED_TRACE(s.what);
        EXPECT_FALSE(RemoteTreeCodec::fromBody(oneString("name", s.bytes)).has_value());
        EXPECT_FALSE(RemoteTreeCodec::fromBody(oneString(s.bytes, "value")).has_value());
    }
    for (const auto& [what, text] : invalidutf8::validSequences())
    {
        SCOPED_TRACE(what);
        const auto tree = RemoteTreeCodec::fromBody(oneString("name", text));
        ASSERT_TRUE(tree.has_value());
        EXPECT_EQ(std::string(tree->getProperty("name").toString().toRawUTF8()), text);
        if (!text.empty())
        {
            EXPECT_TRUE(RemoteTreeCodec::fromBody(oneString(text, "value")).has_value());
        }
    }
}
} // namespace
