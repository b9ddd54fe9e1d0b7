#pragma once

#include "engine/BmidiLibrary.h"
#include "engine/InputSelection.h"
#include "engine/MidiInputSource.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>

/** The program's MIDI inputs: which devices and bus ports of other programs exist (looked at
    again every second), and opening and closing them as the input selection asks. Every message
    an open input delivers goes to the handler (the processor's input path), on that input's own
    thread. Everything else runs on the message thread. */
class InputManager : private juce::MidiInputCallback, private juce::Timer
{
public:
    struct Options
    {
        std::string libraryFileName = BmidiLibrary::defaultFileName;
        /** The system's MIDI devices are offered besides the bus's ports. */
        bool includeSystemDevices = true;
    };

    /** Gets one whole message (packets are split first) and the number of the input it came
        from: a bus port's is made from its name, a device's from its address (see InputKeys). */
    using Handler = std::function<void(const juce::MidiMessage&, juce::uint64 input)>;

    InputManager(InputSelection& selection, Handler handler);
    InputManager(InputSelection& selection, Handler handler, Options options);
    /** Closes every input: once this returns the handler is not called again. */
    ~InputManager() override;

    /** The list of inputs changed (the input selector shows the new one). */
    std::function<void()> onInputDevicesChanged;
    /** An input that was switched on could not be opened or started. */
    std::function<void()> onInputOpenFailed;

    /** Opens what the selection switched on and closes what it switched off. A row whose input
        cannot be opened is reported, switched off and handed to the selection's onRowSwitchedOff. */
    void updateInputs();
    /** What the 1-second timer runs: reads the inputs' names, leaves out the program's own ports,
        sorts them, and reports a list that differs from the last one. */
    void refreshInputList();

    const juce::StringArray& getKnownInputNames() const { return knownInputNames; }
    juce::StringArray getOpenInputNames() const;

private:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage(juce::MidiInput*, const juce::uint8*, int, double) override {}
    void timerCallback() override { refreshInputList(); }

    InputSelection& selection;
    const Handler handler;
    const Options options;
    juce::StringArray knownInputNames;
    juce::OwnedArray<MidiInputSource> openInputs;

    JUCE_DECLARE_NON_COPYABLE(InputManager)
};
