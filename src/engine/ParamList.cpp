/*
 * Keeps parameter pairs in insertion order and hands them out through a cursor that moves apart
 * from the stored list.
 */
#include "engine/ParamList.h"

#include <charconv>

ParamList::ParamList(std::initializer_list<Param> initialPairs)
    : pairs(initialPairs)
{
}

void ParamList::add(juce::String name, juce::String value)
{
    pairs.push_back({std::move(name), std::move(value)});
}

ParamList::Param ParamList::take()
{
    if (nextToTake >= pairs.size())
        return {};
    return pairs[nextToTake++];
}

juce::String ParamList::formatNumber(double value)
{
    // The stored format is C's "%g": 6 significant digits, trailing zeros dropped.
    constexpr int significantDigits = 6;
    // The longest text here, such as "-1.23457e-308", has 13 characters. to_chars writes no
    // terminating zero, hence the explicit length below.
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, significantDigits);
    return juce::String(text, (size_t)(result.ptr - text));
}
