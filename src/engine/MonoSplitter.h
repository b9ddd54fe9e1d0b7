#pragma once

#include "engine/RoutingModel.h"
#include "engine/SplitNoteMemory.h"
#include "engine/VoiceSender.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

/** The allocator for one voice: the first key held sounds on voice 1; keys pressed meanwhile
    wait, and when the sounding key is released the waiting key nearest to it takes over.
    Notes outside the poly range go to the Low and Mel rows while those splits are on. Every
    note-off goes to the rows its note-on went to, whatever the routing is now.

    dispatch() runs on the input threads and reset() on the message thread; one lock makes each
    of them whole with respect to the others. */
class MonoSplitter
{
public:
    MonoSplitter(const RoutingModel& matrix, const EngineSettings& settings, DelayedMidiMessageTimer& queue);

    /** (message, row); set by the processor to its row output. */
    std::function<void(const juce::MidiMessage&, int)> output;

    void dispatch(const juce::MidiMessage& message);
    /** Releases the sounding notes (voice and splits) and forgets the waiting ones. */
    void reset();

    VoiceSender& getSender() { return sender; }

private:
    void applyVoiceRules(const juce::MidiMessage& message);
    /** Sends a split note-on to the rows of a split column and remembers them for its note-off. */
    void startSplitNote(const juce::MidiMessage& message, int column);

    const RoutingModel& matrix;
    juce::CriticalSection lock;
    int currentNote = -1;
    RowList currentRows;
    std::vector<juce::MidiMessage> waitingNotes;
    SplitNoteMemory splitNotes;
    const std::vector<juce::MidiMessage> noFollowers;
    // The waiting key that takes over, kept here so a release allocates nothing.
    std::vector<juce::MidiMessage> takeover;
    VoiceSender sender;
};
