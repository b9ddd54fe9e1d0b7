/*
 * Runs shared tables of invalid and valid byte sequences through ExternalText, which can check
 * bytes, decode them strictly to an optional, or decode them for display with U+FFFD where they
 * are ill-formed. Further tests pin down the bound, the NUL and environment variables. The last
 * two tests change the environment of the test process itself, so each puts back or removes what
 * it set.
 */
#include "InvalidUtf8.h"

#include "engine/ExternalText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace invalidutf8;

TEST(ExternalText, InvalidSequencesAreRefusedOrShownReplaced)
{
    for (const auto& s : invalidSequences())
    {
        SCOPED_TRACE(s.what);
        EXPECT_FALSE(ExternalText::isValidUtf8(s.bytes.data(), s.bytes.size()));
        EXPECT_FALSE(ExternalText::decode(s.bytes).has_value());
        const auto shown = ExternalText::decodeForDisplay(s.bytes);
        EXPECT_EQ(std::string(shown.toRawUTF8()), s.shown);
    }
}

TEST(ExternalText, ValidSequencesDecodeAsTheyCame)
{
    for (const auto& [what, bytes] : validSequences())
    {
        SCOPED_TRACE(what);
        EXPECT_TRUE(ExternalText::isValidUtf8(bytes.data(), bytes.size()));
        const auto decoded = ExternalText::decode(bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(std::string(decoded->toRawUTF8()), bytes);
        EXPECT_EQ(std::string(ExternalText::decodeForDisplay(bytes).toRawUTF8()), bytes);
    }
}

TEST(ExternalText, ReadsNothingPastTheBoundItIsGiven)
{
    // The byte past the bound would make either sequence invalid, or complete it.
    const std::string bytes = "ok\xc3\xa9\x80";
    // Bound 4 ends after the whole \xc3\xa9, bound 5 takes in the stray \x80, and bound 3 leaves
    // \xc3 without its second byte.
    EXPECT_TRUE(ExternalText::isValidUtf8(bytes.data(), 4));
    EXPECT_FALSE(ExternalText::isValidUtf8(bytes.data(), 5));
    EXPECT_FALSE(ExternalText::isValidUtf8(bytes.data(), 3)) << "\xc3 cut short by the bound";
    EXPECT_EQ(ExternalText::decodeForDisplay(bytes.data(), 3),
              juce::String("ok") + juce::String::fromUTF8(fffd.data()));
}

TEST(ExternalText, ANulIsNoPartOfText)
{
    // The length must be given: built from the literal alone, the string would end after Port. The
    // space ends the octal escape, as \001 would be one byte.
    const std::string bytes("Port\0 01", 8);
    EXPECT_TRUE(ExternalText::isValidUtf8(bytes.data(), bytes.size()));
    EXPECT_FALSE(ExternalText::decode(bytes).has_value()) << "a String would end at the NUL";
    EXPECT_EQ(std::string(ExternalText::decodeForDisplay(bytes).toRawUTF8()), "Port" + fffd + " 01");
}

TEST(ExternalText, AnEnvironmentVariableCountsOnlyWhenItIsText)
{
    constexpr const char* name = "MARVOLANTO_TEST_TEXT";
    unsetenv(name);
    EXPECT_EQ(ExternalText::environmentVariable(name, "fallback"), "fallback");
    setenv(name, "", 1);
    EXPECT_EQ(ExternalText::environmentVariable(name, "fallback"), "fallback");
    setenv(name, "http://127.0.0.1:9/\xc3\xa9", 1);
    EXPECT_EQ(ExternalText::environmentVariable(name, "fallback"),
              juce::String::fromUTF8("http://127.0.0.1:9/\xc3\xa9"));
    for (const auto& s : invalidSequences())
    {
        SCOPED_TRACE(s.what);
        // c_str() passes each sequence whole because none of them holds a zero byte.
        setenv(name, s.bytes.c_str(), 1);
        EXPECT_EQ(ExternalText::environmentVariable(name, "fallback"), "fallback");
    }
    unsetenv(name);
}

TEST(ExternalText, TheVariablesTheFrameworkDecodesItselfAreChecked)
{
    EXPECT_EQ(ExternalText::frameworkVariableThatIsNotText(), nullptr);
    for (const char* name : {"HOME", "TMPDIR", "http_proxy", "USER"})
    {
        const char* before = std::getenv(name);
        // Copied before the first setenv(), which may invalidate what getenv() returned; later on,
        // before only tells whether the variable was set at all.
        const std::string kept = before != nullptr ? before : "";
        setenv(name, "/tmp/\xc0\xaf", 1);
        // The variables are made bad one at a time, so the name reported must be this one.
        EXPECT_STREQ(ExternalText::frameworkVariableThatIsNotText(), name);
        setenv(name, "/tmp/\xc3\xa9", 1);
        EXPECT_EQ(ExternalText::frameworkVariableThatIsNotText(), nullptr) << name;
        if (before != nullptr)
            setenv(name, kept.c_str(), 1);
        else
            unsetenv(name);
    }
}
} // namespace
