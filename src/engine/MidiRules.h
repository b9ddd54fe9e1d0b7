#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The engine's reading of a message, shared by the processor and the allocators. */
namespace MidiRules
{
/** Status 0x80 to 0x9F. */
inline bool isNoteMessage(const juce::MidiMessage& m)
{
    return m.isNoteOnOrOff();
}

/** A note-on with velocity above 0. */
inline bool isNoteOn(const juce::MidiMessage& m)
{
    return m.isNoteOn(false);
}

/** Status 0x8n, or 0x9n with velocity 0. */
inline bool isNoteOff(const juce::MidiMessage& m)
{
    return m.isNoteOff(true);
}

/** Controllers, pitch bend and channel pressure reach every active voice and split. */
inline bool isVoiceWideMessage(const juce::MidiMessage& m)
{
    return m.isController() || m.isPitchWheel() || m.isChannelPressure();
}

inline bool isController(const juce::MidiMessage& m, int number)
{
    return m.isController() && m.getControllerNumber() == number;
}

/** Controller 123 ("All Notes Off") always reaches the port untouched by plug-ins. */
constexpr int allNotesOffController = 123;
constexpr int quickLoadController = 31;
constexpr int sustainController = 64;
} // namespace MidiRules
