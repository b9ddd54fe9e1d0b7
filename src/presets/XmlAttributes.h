#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One attribute of an element, as its file gives it. */
struct XmlAttribute
{
    juce::String name;
    juce::String value;
};

/** The attributes of an element in their order, taken in one pass. The framework keeps them in
    a linked list that its indexed getters (and getNumAttributes) walk from the start at every
    call, so a loop over them by index takes time growing with the square of their number. */
std::vector<XmlAttribute> attributesOf(const juce::XmlElement& element);
