#pragma once

#include "engine/BmidiLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

class JackClient;

/** One place MIDI can come from: a device of the system, a port of another program on the
    virtual bus (a keyboard bridge, a test), or a JACK client's MIDI output. Each delivers on its
    own thread. */
class MidiInputSource
{
public:
    struct Available
    {
        juce::String name;
        juce::String deviceIdentifier; // empty for a bus port or a JACK source
        juce::String jackSource;       // a JACK client's output ("client:port"), or empty
    };

    using Handler = std::function<void(const juce::MidiMessage&)>;

    virtual ~MidiInputSource() = default;
    virtual juce::String getName() const = 0;
    /** Stops delivery; no message arrives once this returns. */
    virtual void stop() = 0;

    /** A system device's name as shown. The framework reads the name the system gives byte by
        byte, as Latin-1 (safe, but a UTF-8 name shows garbled): the bytes are taken back and read
        as UTF-8, every ill-formed piece shown as U+FFFD. */
    static juce::String deviceName(const juce::String& asTheFrameworkReadIt);

    /** The system's devices (when asked for), the bus's ports, then the JACK sources. */
    static juce::Array<Available> listAvailable(bool includeSystemDevices, const BmidiLibrary* library,
                                                const JackClient* jack = nullptr);

    /** Opens and starts; null when the device cannot be opened or started. Delivers whole
        messages to handler, on the input's thread. */
    static std::unique_ptr<MidiInputSource> open(const Available& input, const BmidiLibrary* library,
                                                 Handler handler, JackClient* jack = nullptr);
};
