#pragma once

#include "engine/BmidiLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

/** One place MIDI can come from: a device of the system, or a port of another program on the
    virtual bus (a keyboard bridge, a test). Both deliver on their own threads. */
class MidiInputSource
{
public:
    struct Available
    {
        juce::String name;
        juce::String deviceIdentifier; // empty for a bus port
    };

    using Handler = std::function<void(const juce::MidiMessage&)>;

    virtual ~MidiInputSource() = default;
    virtual juce::String getName() const = 0;
    /** Stops delivery; no message arrives once this returns. */
    virtual void stop() = 0;

    /** The system's devices (when asked for) followed by the bus's ports. */
    static juce::Array<Available> listAvailable(bool includeSystemDevices, const BmidiLibrary* library);

    /** Opens and starts; null when the device cannot be opened or started. */
    static std::unique_ptr<MidiInputSource> open(const Available& input,
                                                 juce::MidiInputCallback& deviceCallback,
                                                 const BmidiLibrary* library, Handler busHandler);
};
