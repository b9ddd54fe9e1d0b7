#include "engine/ExternalText.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr char replacement[] = "\xef\xbf\xbd"; // U+FFFD
constexpr const char* frameworkVariables[] = {"HOME", "TMPDIR", "http_proxy", "USER"};

/** The length of the well-formed sequence starting at p, or 0 when none starts there; then
    invalid is the length of the maximal ill-formed piece to replace (at least 1). The ranges of
    the second byte follow RFC 3629's grammar: they shut out overlong forms, surrogates and
    code points above U+10FFFF. */
size_t sequenceAt(const unsigned char* p, const unsigned char* end, size_t& invalid)
{
    invalid = 1;
    const unsigned char lead = *p;
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // below: overlong
        else if (lead == 0xed)
            high = 0x9f; // above: surrogates D800 to DFFF
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            low = 0x90; // below: overlong
        else if (lead == 0xf4)
            high = 0x8f; // above: beyond U+10FFFF
    }
    else
        return 0; // a continuation byte, C0, C1 or F5 to FF

    for (size_t i = 1; i < length; ++i)
    {
        if (p + i >= end)
        {
            invalid = i;
            return 0;
        }
        const unsigned char byte = p[i];
        const unsigned char from = i == 1 ? low : 0x80;
        const unsigned char to = i == 1 ? high : 0xbf;
        if (byte < from || byte > to)
        {
            invalid = i;
            return 0;
        }
    }
    return length;
}
} // namespace

namespace ExternalText
{
bool isValidUtf8(const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    const auto* end = p + size;
    while (p < end)
    {
        size_t invalid = 0;
        const size_t length = sequenceAt(p, end, invalid);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

std::optional<juce::String> decode(const void* data, size_t size)
{
    if (size == 0)
        return juce::String();
    // The framework counts bytes in an int.
    if (size > (size_t)INT_MAX || !isValidUtf8(data, size) || std::memchr(data, 0, size) != nullptr)
        return std::nullopt;
    return juce::String::fromUTF8(static_cast<const char*>(data), (int)size);
}

std::optional<juce::String> decode(std::string_view bytes)
{
    return decode(bytes.data(), bytes.size());
}

juce::String decodeForDisplay(const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    const auto* end = p + juce::jmin(size, (size_t)INT_MAX / 3); // a replacement takes three bytes
    std::string clean;
    clean.reserve((size_t)(end - p));
    while (p < end)
    {
        size_t invalid = 1;
        const size_t length = *p == 0 ? 0 : sequenceAt(p, end, invalid);
        if (length == 0)
        {
            clean += replacement;
            p += invalid;
        }
        else
        {
            clean.append(reinterpret_cast<const char*>(p), length);
            p += length;
        }
    }
    return juce::String::fromUTF8(clean.data(), (int)clean.size());
}

juce::String decodeForDisplay(std::string_view bytes)
{
    return decodeForDisplay(bytes.data(), bytes.size());
}

juce::String environmentVariable(const char* name, const juce::String& fallback)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return fallback;
    const auto text = decode(std::string_view(value));
    return text && text->isNotEmpty() ? *text : fallback;
}

const char* frameworkVariableThatIsNotText()
{
    for (const char* name : frameworkVariables)
        if (const char* value = std::getenv(name); value != nullptr && !decode(std::string_view(value)))
            return name;
    return nullptr;
}
} // namespace ExternalText
