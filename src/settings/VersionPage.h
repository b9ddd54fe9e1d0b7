#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Reads the version page of the update check: whoever answers its address (or sits on the path
    of a plain-http one) chooses its bytes, so they are read as UTF-8 first, and a page that is
    not UTF-8 names no version. */
namespace VersionPage
{
/** The text of the page's first h1 element, untrimmed; empty without one, or when the page is
    not UTF-8 throughout. */
juce::String versionIn(const void* page, size_t size);

/** True when candidate is a dotted version (digits and single dots, nothing else) that is
    numerically newer than running: 1.10 is newer than 1.9, 1.0 is 1.0.0. */
bool isNewerVersion(const juce::String& candidate, const juce::String& running);
} // namespace VersionPage
