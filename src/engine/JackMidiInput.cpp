/*
 * Opens a JACK source through the client and ties the returned input number to an object that
 * closes it.
 */
#include "engine/JackMidiInput.h"

juce::String JackMidiInput::displayName(const juce::String& source)
{
    return source + " (JACK)";
}

std::unique_ptr<MidiInputSource> JackMidiInput::open(JackClient& client, const juce::String& source,
                                                     Handler handler)
{
    const int input = client.openInput(source.toStdString(), std::move(handler));
    if (input < 0)
        return nullptr;
    return std::unique_ptr<MidiInputSource>(new JackMidiInput(client, source, input));
}

void JackMidiInput::stop()
{
    // Set to -1 first, so the destructor's stop after an explicit one does nothing.
    if (input >= 0)
        client.closeInput(std::exchange(input, -1));
}
