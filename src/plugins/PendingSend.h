#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <functional>

/** A message sent once, a few milliseconds from now, from the message thread. Destroying it
    before then cancels the send. */
class PendingSend : private juce::Timer
{
public:
    using SendFunction = std::function<void(const juce::MidiMessage&)>;

    PendingSend(const juce::MidiMessage& message, int delayMs, SendFunction send);

    bool isPending() const noexcept { return pending; }
    const juce::MidiMessage& getMessage() const noexcept { return message; }

    /** Sends at once instead of later; nothing when already sent. */
    void sendNow();

private:
    void timerCallback() override;

    const juce::MidiMessage message;
    const SendFunction send;
    const double due;
    bool pending = true;
};
