#pragma once

#include "engine/DelayedMidiMessageTimer.h"
#include "engine/EngineSettings.h"
#include "engine/VoiceOutputs.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

/** Sends one voice's message to all the rows that play that voice: the first row gets it at
    once and unchanged, every further row a copy whose timing and velocity (or controller value)
    the humanizer varies, so doubled instruments do not start and end in lockstep. The copies
    wait in the delayed message queue.

    send() may be called from several threads (two input devices playing into one allocator);
    it takes the sender's own lock, which guards the random generator and the note delays. */
class VoiceSender
{
public:
    using Output = std::function<void(const juce::MidiMessage&, int row)>;

    VoiceSender(const EngineSettings& settings, DelayedMidiMessageTimer& queue);
    ~VoiceSender();

    /** Receives every message this sender delivers; set by the owner before use. */
    Output output;

    /** Every row gets the message and, right after it, each follower (note-ons). */
    void send(const juce::MidiMessage& message, const std::vector<juce::MidiMessage>& followers,
              const int* rows, int numRows);
    void send(const juce::MidiMessage& message, const std::vector<juce::MidiMessage>& followers,
              const RowList& rows)
    {
        send(message, followers, rows.rows.data(), rows.size);
    }
    void send(const juce::MidiMessage& message, const std::vector<juce::MidiMessage>& followers,
              const VoiceOutputs& outputs)
    {
        send(message, followers, outputs.rows.data(), outputs.size);
    }

    /** Makes the humanizer's draws repeatable. */
    void setSeed(juce::int64 seed);

    /** Humanized note-ons still waiting for their note-off through this sender. */
    int getNumNoteDelays() const;

    /** Forgets every humanized note-on: its owner has just released all it sounded. */
    void forgetNotes();

private:
    struct NoteDelay
    {
        int note;
        int channel;
        int delay;
        int row;
    };

    /** One velocity variation: an amount and its direction. */
    struct Variation
    {
        float amount = 0.0f;
        bool lower = false;
        float operator()(float velocity) const;
    };

    void sendVariedCopy(const juce::MidiMessage& message, const std::vector<juce::MidiMessage>& followers,
                        int row, int position, double timing, double variation);
    Variation drawVariation(double variation);
    /** The delay the note-on this note-off ends was given on that row, forgotten from now on;
        -1 when it was not humanized there. */
    int takeNoteDelay(const juce::MidiMessage& noteOff, int row);

    juce::int64 callbackId;
    const EngineSettings& settings;
    DelayedMidiMessageTimer& queue;

    juce::CriticalSection sendLock;
    juce::Random random;
    std::vector<NoteDelay> noteDelays;

    JUCE_DECLARE_NON_COPYABLE(VoiceSender)
};
