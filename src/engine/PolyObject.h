#pragma once

#include "engine/EngineClock.h"
#include "engine/RoutingModel.h"
#include "engine/VoiceSender.h"

#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <vector>

/** The allocator for several voices. Keys pressed within the analysis window (Analysis Time)
    are assigned together to the voice slots in pitch order: slot 0 sounds the lowest note and
    plays voice n - 1, the highest slot plays voice 1. The last full chord is remembered, so that
    when more or fewer keys are held than there are voices, notes go to the voices whose last
    notes were nearest. Each slot's note-off goes to the rows its note-on went to, and keys held
    still never make it play: a re-voicing that would only go round in circles is not begun.

    Its tick runs every millisecond on its own timer thread while the poly mode is on (or is
    stepped by a test). addNoteEvent() runs on the input threads and reset() on the message
    thread. A key let go before the analysis that places it is still played: it stays among the
    held keys until that analysis (and the re-voicing it begins) has come to rest, so that it sounds
    in its chord's voicing, and is then released like any other key.

    heldLock guards the whole voice state (held keys, slots, countdowns) and the sender;
    memoryLock guards the remembered chord and is only ever taken inside heldLock. */
class PolyObject
{
public:
    static constexpr int numSlots = 8;

    PolyObject(const RoutingModel& matrix, const EngineSettings& settings, DelayedMidiMessageTimer& queue,
               EngineClock clock);
    ~PolyObject();

    /** (message, row); set by the poly splitter. */
    std::function<void(const juce::MidiMessage&, int)> output;

    /** A note-on or note-off inside the poly range. */
    void addNoteEvent(const juce::MidiMessage& message);
    /** One millisecond. */
    void hiResTimerCallback();
    /** Releases the sounding slots (note-offs) and clears all state. */
    void reset();

    void startTimer();
    void stopTimer();
    bool isTimerRunning() const;

    VoiceSender& getSender() { return sender; }
    /** Whether an analysis window is open: keys pressed now are assigned when it ends. */
    bool isAnalysisPending() const;
    std::array<int, numSlots> getSlotNotes() const;
    std::vector<int> getMemory() const;
    std::vector<int> getHeldNotes() const;

private:
    /** What the analysis works on, as a value that can be set aside and put back. */
    struct Voicing
    {
        std::array<int, numSlots> slots;
        std::array<int, numSlots> memory;
        int memorySize = 0;
        bool operator==(const Voicing&) const = default;
    };

    bool needsTicks() const;
    bool analysisWouldOnlyRepeat();
    Voicing currentVoicing() const;
    void restoreVoicing(const Voicing& voicing);
    int occupiedSlots(const Voicing& voicing) const;
    void runAnalysis();
    void runMemoryTimer();
    void rememberVoicing();
    void assignFreeSlots(int channel, int note, float velocity, int startSlot);
    void releaseLowerAbove(int note, int slot);
    void releaseUpperBelow(int note, int slot);
    void fillFromMemory();
    void fillFreeSlotsFromMemory();
    void assignSlot(int slot, const juce::MidiMessage& noteOn, int numVoices);
    void sendToVoiceOfSlot(const juce::MidiMessage& message, int slot);
    void releaseSlot(int slot);
    void releaseKey(const juce::MidiMessage& noteOff);
    void endEarlyReleases();
    bool isHeldBySlot(int note, int numVoices) const;
    int waitTime() const;
    const juce::MidiMessage* findHeld(int note) const;

    const RoutingModel& matrix;
    const EngineSettings& settings;

    juce::CriticalSection heldLock;
    std::vector<juce::MidiMessage> heldList;
    int analysisCountdown = -1;
    // Keys pressed since the last analysis, and those of them already let go, with the note-off
    // each was let go with (fixed storage: the input threads must not allocate).
    std::bitset<128> awaitingAnalysis;
    std::bitset<128> releasedEarly;
    std::array<juce::MidiMessage, 128> earlyNoteOffs;
    std::array<int, numSlots> slotNotes;
    // The rows each slot's note was sent to: its release goes the same way even when the voice
    // count or the routing has changed since.
    std::array<RowList, numSlots> slotRows;
    VoiceSender sender;
    // While an analysis is played ahead to see where it leads: nothing is sent or printed.
    bool simulating = false;
    const std::vector<juce::MidiMessage> followers;

    juce::CriticalSection memoryLock;
    std::vector<int> memory;
    bool silenceSeen = false;
    int memoryCountdown = 1000;

    std::unique_ptr<MillisecondTicker> ticker;
    std::atomic<bool> timerRunning{false};

    JUCE_DECLARE_NON_COPYABLE(PolyObject)
};
