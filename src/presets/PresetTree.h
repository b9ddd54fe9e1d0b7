#pragma once

#include "model/Arrangement.h"
#include "model/ArrangementState.h"

#include <juce_core/juce_core.h>

/** The two conversions between the arrangement and a preset's tree (root "SaveTree"), held as the
    parsed XML itself: the writer appends the seven sections, the reader applies a tree parsed
    from any file, old or damaged, without trusting a single value in it. Message thread. */

/** Appends Properties, MatrixTree, LowerSplit, UpperSplit, OutputPorts, Plugins and
    InstrumentNames to a tree that already carries its PresetName. */
void writePresetTree(const ArrangementState& state, juce::XmlElement& tree);
void writePresetTree(const Arrangement& arrangement, juce::XmlElement& tree);

/** Applies a preset tree to an arrangement that was reset just before: whatever the tree lacks
    stays as the reset left it. Sections are found by name, plug-in rows and slots by position. */
void readPresetTree(Arrangement& arrangement, const juce::XmlElement& tree);

/** "L | 3 | M": the split switches the tree stores around the voice count. */
juce::String presetDisplayInfo(const juce::XmlElement& tree, int numVoices);

/** What a quick-load slot shows of its preset: "L | 3 |" with the voice count as stored, and the
    non-empty instrument names, each cut to 30 characters, joined by ", ". */
juce::String presetVoiceSummary(const juce::XmlElement& tree);
juce::String presetInstrumentSummary(const juce::XmlElement& tree);

/** A stored integer: the leading decimal number of the text (optional sign), 0 without one,
    held at the int range's ends when it is longer. */
int readPresetInt(const juce::String& text);
/** A stored switch: on for a number other than 0, or "true" or "yes" in any letter case. */
bool readPresetBool(const juce::String& text);
