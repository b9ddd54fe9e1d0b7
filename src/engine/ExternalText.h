#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string_view>

/** The one gate through which bytes from outside the program (pages, files, port and device
    names, the environment, arguments, the network) become text. The framework decodes invalid
    UTF-8 blindly and then miscounts what it decoded: a page with a stray continuation byte once
    wrote past a heap buffer. Here UTF-8 is as RFC 3629 has it: no lone continuation bytes, no
    overlong forms (C0 and C1 included), no surrogates, nothing above U+10FFFF, no bytes F5 to
    FF, no sequence cut short by the end. */
namespace ExternalText
{
/** True when the size bytes at data are UTF-8 throughout; nothing past them is read. */
bool isValidUtf8(const void* data, size_t size);

/** The text, or nothing when the bytes are not UTF-8 or hold a NUL (a String would end there,
    and what it holds would not be what came). */
std::optional<juce::String> decode(const void* data, size_t size);
std::optional<juce::String> decode(std::string_view bytes);

/** For names that are only shown: every maximal ill-formed piece (and every NUL) becomes one
    U+FFFD replacement character, the rest is decoded as it came. */
juce::String decodeForDisplay(const void* data, size_t size);
juce::String decodeForDisplay(std::string_view bytes);

/** The value of an environment variable when it is set, not empty and UTF-8; fallback
    otherwise. */
juce::String environmentVariable(const char* name, const juce::String& fallback);

/** Of the environment variables the framework reads and decodes blindly itself (the home and
    temporary folders, the web proxy, the user's name), the first that is set and is not UTF-8;
    null when there is none. A program checks this before it starts the framework. */
const char* frameworkVariableThatIsNotText();
} // namespace ExternalText
