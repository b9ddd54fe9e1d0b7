/*
 * Cuts the first heading out of a page and compares dotted versions part by part. The functions
 * are used in turn: whatever text versionIn returns goes to isNewerVersion, which rejects all but
 * digits and single dots, so versionIn need not check the form.
 */
#include "settings/VersionPage.h"

#include "engine/ExternalText.h"

#include <string_view>

namespace
{
constexpr std::string_view headingStart = "<h1>";
constexpr std::string_view headingEnd = "</h1>";

bool isDottedVersion(const juce::String& text)
{
    if (text.isEmpty() || text.startsWithChar('.') || text.endsWithChar('.') || text.contains(".."))
        return false;
    return text.containsOnly("0123456789.");
}

/** Compares two runs of digits by value, however long. */
int compareNumbers(juce::String a, juce::String b)
{
    // With leading zeros gone, the longer run is the larger number and equal lengths compare as
    // text: 10 beats 9 by length, and 0 equals a missing part, both being empty by now.
    a = a.trimCharactersAtStart("0");
    b = b.trimCharactersAtStart("0");
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;
    return a.compare(b);
}
} // namespace

namespace VersionPage
{
juce::String versionIn(const void* page, size_t size)
{
    if (!ExternalText::isValidUtf8(page, size))
        return {};
    const std::string_view text(static_cast<const char*>(page), size);
    const auto start = text.find(headingStart);
    if (start == std::string_view::npos)
        return {};
    auto heading = text.substr(start + headingStart.size());
    // Without a closing tag find returns npos and the rest of the page is taken.
    heading = heading.substr(0, heading.find(headingEnd));
    // A NUL in the heading is no version either.
    return ExternalText::decode(heading).value_or(juce::String());
}

bool isNewerVersion(const juce::String& candidate, const juce::String& running)
{
    if (!isDottedVersion(candidate) || !isDottedVersion(running))
        return false;
    const auto a = juce::StringArray::fromTokens(candidate, ".", {});
    const auto b = juce::StringArray::fromTokens(running, ".", {});
    for (int i = 0; i < juce::jmax(a.size(), b.size()); ++i)
    {
        // A missing part counts as 0: 1.0 is 1.0.0.
        const int order = compareNumbers(a[i], b[i]);
        if (order != 0)
            return order > 0;
    }
    return false;
}
} // namespace VersionPage
