#pragma once

#include "model/Arrangement.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Preset files on disk: the exact text other programs and older versions of this one expect,
    and a reader that takes any file a user may hand it (damaged, huge, binary, hostile) without
    changing anything unless the file is a sound XML document. Plug-in preset files use the same
    text and reader. */
struct PresetFile
{
    /** Larger files are refused unread: a preset with a Trigger in every slot is about 150 KB. */
    static constexpr juce::int64 maxBytes = 4 * 1024 * 1024;
    /** Deeper documents are refused before parsing: presets nest five levels. */
    static constexpr int maxDepth = 32;
    /** Elements with more attributes are refused before parsing: the settings file's 100
        quick-load slots are the most any file of this program holds on one element. */
    static constexpr int maxAttributes = 1024;
    /** Documents with more different element and attribute names are refused before parsing:
        a preset has fewer than 300, the settings file about 120 and one per input switched on. */
    static constexpr int maxNames = 4096;

    /** The declaration, an empty line, then the element indented two spaces a level, attributes
        wrapped after 60 characters and lined up, every line ending in CR LF. */
    static juce::String toText(const juce::XmlElement& root);

    /** Parses UTF-8 text; fails with the reason (not XML, not UTF-8, too deep, a declaration,
        too large) and leaves out empty. */
    static juce::Result parse(const void* data, size_t size, std::unique_ptr<juce::XmlElement>& out);
    /** Reads and parses a file; the reason names the file. */
    static juce::Result read(const juce::File& file, std::unique_ptr<juce::XmlElement>& out);
    /** Writes through a temporary file (see replaceFileContents). */
    static juce::Result write(const juce::File& file, const juce::XmlElement& root);

    /** A "SaveTree" named after the file, with the arrangement's seven sections. */
    static std::unique_ptr<juce::XmlElement> makePresetTree(const Arrangement& arrangement,
                                                            const juce::File& file);
    static juce::Result save(const Arrangement& arrangement, const juce::File& file);

    /** Reads the file; only when it is sound, resets the arrangement and applies it. The display
        info ("L | 3 | M") is set on success. */
    static juce::Result load(Arrangement& arrangement, const juce::File& file, juce::String& displayInfo);
};
