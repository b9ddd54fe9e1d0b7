#pragma once

#include <juce_core/juce_core.h>

/** What a document may hold besides what XML itself allows. */
struct XmlLimits
{
    /** Levels of elements, the root the first: the framework's parser recurses once a level. */
    int depth = 0;
    /** Attributes on one element: the framework's lookup by name walks them all. */
    int attributes = 0;
    /** Different element and attribute names in the document: the framework keeps every name
        in one sorted array for the whole process, and each new one moves all that sort after
        it, so a document of distinct names takes time growing with the square of their number. */
    int names = 0;
};

/** Checks that UTF-8 text is one well-formed XML document before the framework's parser sees it:
    that parser accepts some broken documents (a tag cut off in an attribute, an undefined entity)
    as partial elements, follows document type declarations, and recurses once per level of
    nesting. Returns the first fault found, or an empty text for a sound document.

    Refused besides what XML itself refuses: document type declarations (presets have none, and
    their entities could expand without bound) and documents beyond the limits. */
/** The fault for bytes that are not UTF-8 text of characters XML allows. */
constexpr const char* notTextFault = "not UTF-8 text";

juce::String findXmlFault(const char* text, size_t size, const XmlLimits& limits);
