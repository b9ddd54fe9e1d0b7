#pragma once

#include "engine/PolyObject.h"
#include "engine/SplitNoteMemory.h"

#include <array>
#include <cstdint>

/** The allocator for 0 or 2 to 8 voices: notes of the poly range go to the PolyObject, notes
    below and above it to the Low and Mel rows while those splits are on, and controllers, pitch
    bend and channel pressure to every active voice and split. */
class PolySplitter
{
public:
    PolySplitter(const RoutingModel& matrix, const EngineSettings& settings, DelayedMidiMessageTimer& queue,
                 EngineClock clock);

    /** (message, row); set by the processor to its row output. */
    std::function<void(const juce::MidiMessage&, int)> output;

    void dispatch(const juce::MidiMessage& message);
    /** Releases the sounding split notes, then resets the PolyObject. */
    void reset();

    PolyObject& getPolyObject() { return poly; }
    VoiceSender& getSender() { return sender; }

private:
    /** Sends a split note-on to the rows of a split column and remembers them for its note-off. */
    void startSplitNote(const juce::MidiMessage& message, int column);

    const RoutingModel& matrix;
    juce::CriticalSection lock; // guards splitNotes and polyHolds
    SplitNoteMemory splitNotes;
    // Per key of the poly range, how many inputs hold it: the PolyObject hears it pressed by the
    // first and released by the last, so one keyboard letting go ends no other's key.
    std::array<uint16_t, 128> polyHolds{};
    PolyObject poly;
    const std::vector<juce::MidiMessage> followers;
    VoiceSender sender;
};
