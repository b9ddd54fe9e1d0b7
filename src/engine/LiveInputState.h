#pragma once

#include "engine/LiveKeys.h"
#include "engine/RealTimeListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** What the hands are doing right now, written by the MIDI processor for every input message
    (on the input threads) and read by the on-screen keyboard (from keys, on its timer) and the
    quick-load slots. */
class LiveInputState
{
public:
    /** Receives every note message as the input delivers it, on the input's thread: for the
        engine's own observers, which wait on nothing; never a view. */
    struct NoteListener
    {
        virtual ~NoteListener() = default;
        virtual void liveNoteReceived(const juce::MidiMessage& message) = 0;
    };

    static constexpr int maxNoteListeners = 8;

    /** Any thread but an input thread, also while inputs play; false when the list is full. */
    bool addNoteListener(NoteListener* listener) { return noteListeners.add(listener); }
    /** Once this returns no input thread is inside the listener, and none will call it again. */
    void removeNoteListener(NoteListener* listener) { noteListeners.remove(listener); }

    /** Called by the processor on the input threads; waits on nothing. */
    void noteReceived(const juce::MidiMessage& message)
    {
        keys.noteReceived(message);
        noteListeners.call([&message](NoteListener& l) { l.liveNoteReceived(message); });
    }

    LiveKeys keys;
    std::atomic<int> heldNotes{0};
    std::atomic<int> sustainValue{0};

private:
    RealTimeListenerList<NoteListener, maxNoteListeners> noteListeners;
};
