#pragma once

#include "engine/JackClient.h"
#include "engine/MidiInputSource.h"

/** A JACK client's MIDI output as one of the program's inputs: while it is open the program's
    JACK client has an input port connected to it, and what arrives there goes to the handler on
    the JACK input thread. */
class JackMidiInput final : public MidiInputSource
{
public:
    /** How a JACK source is named in the input list: "client:port (JACK)". */
    static juce::String displayName(const juce::String& source);

    /** Null when the client has no room for another input. */
    static std::unique_ptr<MidiInputSource> open(JackClient& client, const juce::String& source,
                                                 Handler handler);

    ~JackMidiInput() override { stop(); }

    juce::String getName() const override { return displayName(source); }
    void stop() override;

private:
    JackMidiInput(JackClient& c, juce::String s, int i)
        : client(c)
        , source(std::move(s))
        , input(i)
    {
    }

    JackClient& client;
    const juce::String source;
    int input;
};
