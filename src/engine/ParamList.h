#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

/** A plug-in's parameters as (name, value) text pairs in a fixed order. Stored presets rely on
    that order: a reader takes the pairs from the front by position and ignores the names. */
class ParamList
{
public:
    struct Param
    {
        juce::String name;
        juce::String value;
    };

    ParamList() = default;
    ParamList(std::initializer_list<Param> pairs);

    void add(juce::String name, juce::String value);

    /** The next pair not yet taken; two empty texts once the list is exhausted, so a short list
        from an older file reads as empty values. */
    Param take();

    /** All pairs, taken or not. */
    int size() const noexcept { return (int)pairs.size(); }
    const Param& operator[](int index) const { return pairs[(size_t)index]; }
    std::vector<Param>::const_iterator begin() const noexcept { return pairs.begin(); }
    std::vector<Param>::const_iterator end() const noexcept { return pairs.end(); }

    /** A number as stored in the lists: up to 6 significant digits, "." as decimal point
        whatever the locale ("0.5", "0.364705"). */
    static juce::String formatNumber(double value);

private:
    std::vector<Param> pairs;
    size_t nextToTake = 0;
};
