#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

/** What the hands are doing right now, written by the MIDI processor for every input message
    (on the input threads) and read by the on-screen keyboard and the quick-load slots. */
struct LiveInputState
{
    /** Every note message as received; set once by the owner before input starts. */
    std::function<void(const juce::MidiMessage&)> onNote;
    std::atomic<int> heldNotes{0};
    std::atomic<int> sustainValue{0};
};
