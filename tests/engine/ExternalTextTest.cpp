#include "engine/ExternalText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const std::string fffd = "\xef\xbf\xbd";

struct Sequence
{
    const char* what;
    std::string bytes;
    /** As shown, for an invalid one: every ill-formed piece one U+FFFD. */
    std::string shown;
};

/** Byte sequences that are not UTF-8, each inside text so that the gate must find it there. */
const std::vector<Sequence>& invalidSequences()
{
    static const std::vector<Sequence> sequences{
        {"a lone continuation byte", "a\x80z", "a" + fffd + "z"},
        {"the last continuation byte alone", "a\xbfz", "a" + fffd + "z"},
        {"two continuation bytes", "a\x80\x80z", "a" + fffd + fffd + "z"},
        {"an overlong slash (C0)", "a\xc0\xafz", "a" + fffd + fffd + "z"},
        {"an overlong NUL (C0 80)", "a\xc0\x80z", "a" + fffd + fffd + "z"},
        {"an overlong two-byte form (C1)", "a\xc1\xbfz", "a" + fffd + fffd + "z"},
        {"an overlong three-byte form", "a\xe0\x80\xafz", "a" + fffd + fffd + fffd + "z"},
        {"the largest overlong three-byte form", "a\xe0\x9f\xbfz", "a" + fffd + fffd + fffd + "z"},
        {"an overlong four-byte form", "a\xf0\x80\x80\xafz", "a" + fffd + fffd + fffd + fffd + "z"},
        {"the first surrogate D800", "a\xed\xa0\x80z", "a" + fffd + fffd + fffd + "z"},
        {"the last surrogate DFFF", "a\xed\xbf\xbfz", "a" + fffd + fffd + fffd + "z"},
        {"a surrogate pair", "a\xed\xa0\xbd\xed\xb8\x80z",
         "a" + fffd + fffd + fffd + fffd + fffd + fffd + "z"},
        {"U+110000, past the last code point", "a\xf4\x90\x80\x80z", "a" + fffd + fffd + fffd + fffd + "z"},
        {"F5", "a\xf5\x80\x80\x80z", "a" + fffd + fffd + fffd + fffd + "z"},
        {"FE", "a\xfez", "a" + fffd + "z"},
        {"FF", "a\xffz", "a" + fffd + "z"},
        {"a two-byte sequence cut short", "a\xc3z", "a" + fffd + "z"},
        {"a three-byte sequence cut short", "a\xe2\x82z", "a" + fffd + "z"},
        {"a four-byte sequence cut short", "a\xf0\x9f\x8fz", "a" + fffd + "z"},
        {"a sequence cut short by the end", "a\xe2\x82", "a" + fffd},
        {"a lead byte at the end", "a\xf0", "a" + fffd},
        {"a port name as it was found", "evil:\x80" + std::string(300, 'A'),
         "evil:" + fffd + std::string(300, 'A')},
    };
    return sequences;
}

const std::vector<std::pair<const char*, std::string>>& validSequences()
{
    static const std::vector<std::pair<const char*, std::string>> sequences{
        {"nothing", ""},
        {"ASCII", "Port 01"},
        {"the last one-byte character", "\x7f"},
        {"the first two-byte character", "\xc2\x80"},
        {"a two-byte character", "Synth \xc3\xa9t\xc3\xa9"},
        {"the last two-byte character", "\xdf\xbf"},
        {"the first three-byte character", "\xe0\xa0\x80"},
        {"the last before the surrogates", "\xed\x9f\xbf"},
        {"the first after the surrogates", "\xee\x80\x80"},
        {"U+FFFD itself", fffd},
        {"the last three-byte character", "\xef\xbf\xbf"},
        {"the first four-byte character", "\xf0\x90\x80\x80"},
        {"an emoji", "keys \xf0\x9f\x8e\xb9"},
        {"the last code point", "\xf4\x8f\xbf\xbf"},
    };
    return sequences;
}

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
    EXPECT_TRUE(ExternalText::isValidUtf8(bytes.data(), 4));
    EXPECT_FALSE(ExternalText::isValidUtf8(bytes.data(), 5));
    EXPECT_FALSE(ExternalText::isValidUtf8(bytes.data(), 3)) << "\xc3 cut short by the bound";
    EXPECT_EQ(ExternalText::decodeForDisplay(bytes.data(), 3),
              juce::String("ok") + juce::String::fromUTF8(fffd.data()));
}

TEST(ExternalText, ANulIsNoPartOfText)
{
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
        setenv(name, s.bytes.c_str(), 1);
        EXPECT_EQ(ExternalText::environmentVariable(name, "fallback"), "fallback");
    }
    unsetenv(name);
}
} // namespace
