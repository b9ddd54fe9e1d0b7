#pragma once

#include <juce_core/juce_core.h>

/** Checks that UTF-8 text is one well-formed XML document before the framework's parser sees it:
    that parser accepts some broken documents (a tag cut off in an attribute, an undefined entity)
    as partial elements, follows document type declarations, and recurses once per level of
    nesting. Returns the first fault found, or an empty text for a sound document.

    Refused besides what XML itself refuses: document type declarations (presets have none, and
    their entities could expand without bound) and nesting deeper than maxDepth. */
/** The fault for bytes that are not UTF-8 text of characters XML allows. */
constexpr const char* notTextFault = "not UTF-8 text";

juce::String findXmlFault(const char* text, size_t size, int maxDepth);
