#pragma once

#include "engine/BmidiLibrary.h"
#include "engine/InputSelection.h"
#include "engine/JackClient.h"
#include "engine/MidiInputSource.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>

/** The program's MIDI inputs: which devices, bus ports of other programs and JACK sources exist
    (looked at again every second), and opening and closing them as the input selection asks. Every message
    an open input delivers goes to the handler (the processor's input path), on that input's own
    thread. An input that goes away (unplugged, its port removed, its program gone) is closed, and
    opened again when it comes back if the player still has it switched on. Everything else runs
    on the message thread. */
class InputManager : private juce::Timer
{
public:
    /** Inputs open at once at most: each has its own key tracking in the engine (InputKeys),
        which has room for these and the program's own. */
    static constexpr int maxOpenInputs = 240;

    struct Options
    {
        std::string libraryFileName = BmidiLibrary::defaultFileName;
        /** The system's MIDI devices are offered besides the bus's ports. */
        bool includeSystemDevices = true;
    };

    /** Gets one whole message (packets are split first) and the number of the input it came
        from, a new one each time an input is opened (see InputKeys). */
    using Handler = std::function<void(const juce::MidiMessage&, juce::uint64 input)>;

    InputManager(InputSelection& selection, Handler handler);
    /** jack, when not null, offers the JACK sources it sees as inputs too; it must outlive this. */
    InputManager(InputSelection& selection, Handler handler, Options options, JackClient* jack = nullptr);
    /** Closes every input: once this returns the handler is not called again. */
    ~InputManager() override;

    /** The list of inputs changed (the input selector shows the new one). */
    std::function<void()> onInputDevicesChanged;
    /** An input that was switched on could not be opened or started. */
    std::function<void()> onInputOpenFailed;
    /** An input was closed (switched off, or gone) and delivers nothing more: what it held is to
        be released. Gets the input's number. */
    std::function<void(juce::uint64 input)> onInputClosed;

    /** Opens what the selection switched on and closes what it switched off. A row whose input
        cannot be opened is reported, switched off and handed to the selection's onRowSwitchedOff. */
    void updateInputs();
    /** What the 1-second timer runs: reads the inputs' names, closes the open inputs no longer
        among them, leaves out the program's own ports, sorts them, and reports a list that differs
        from the last one. */
    void refreshInputList();

    const juce::StringArray& getKnownInputNames() const { return knownInputNames; }
    juce::StringArray getOpenInputNames() const;

private:
    void timerCallback() override { refreshInputList(); }
    void close(int index);

    InputSelection& selection;
    const Handler handler;
    const Options options;
    JackClient* const jack;
    juce::StringArray knownInputNames;
    juce::OwnedArray<MidiInputSource> openInputs;
    juce::Array<juce::uint64> openNumbers; // beside openInputs
    // Bus inputs and JACK sources of every opening get a number none had before, with the top
    // bit set so that neither loopback's 1 or 2 can be taken for one.
    juce::uint64 nextNumber = (juce::uint64)1 << 63;

    JUCE_DECLARE_NON_COPYABLE(InputManager)
};
