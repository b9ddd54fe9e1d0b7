#pragma once

#include "engine/LiveInputState.h"

#include <functional>

/** Runs a function for every live input note, listening for as long as it exists. */
class NoteListenerFunction : public LiveInputState::NoteListener
{
public:
    NoteListenerFunction(LiveInputState& s, std::function<void(const juce::MidiMessage&)> f)
        : state(s)
        , function(std::move(f))
    {
        state.addNoteListener(this);
    }

    ~NoteListenerFunction() override { state.removeNoteListener(this); }

    void liveNoteReceived(const juce::MidiMessage& message) override { function(message); }

private:
    LiveInputState& state;
    const std::function<void(const juce::MidiMessage&)> function;
};
