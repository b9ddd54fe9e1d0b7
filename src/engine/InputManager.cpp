/*
 * Turns the rows of an input selection into open MIDI inputs and sends what they deliver to one
 * handler. The timer only compares the list of names and reports a change; nothing is opened until
 * updateInputs is called, which checks each row against the inputs open now. Device messages
 * arrive through handleIncomingMidiMessage and bus messages through the lambda given at opening,
 * each with its input's number.
 */
#include "engine/InputManager.h"

#include "engine/MidiPacket.h"
#include "engine/OutputPortBank.h"
#include "engine/RealTimeThread.h"

namespace
{
constexpr int inputScanIntervalMs = 1000;

// Bus inputs are numbered by name, with the top bit set so that no device's address (the other
// inputs' numbers) and not the loopback port's 1 can be taken for one.
juce::uint64 inputNumber(const juce::String& busInputName)
{
    return (juce::uint64)busInputName.hashCode64() | ((juce::uint64)1 << 63);
}
} // namespace

InputManager::InputManager(InputSelection& s, Handler h)
    : InputManager(s, std::move(h), Options())
{
}

InputManager::InputManager(InputSelection& s, Handler h, Options o)
    : selection(s)
    , handler(std::move(h))
    , options(std::move(o))
{
    startTimer(inputScanIntervalMs);
}

InputManager::~InputManager()
{
    stopTimer();
    for (auto* input : openInputs)
        input->stop();
}

void InputManager::handleIncomingMidiMessage(juce::MidiInput* device, const juce::MidiMessage& message)
{
    RealTimeThread::requestOnce("MIDI input");
    MidiPacket::forEachMessage(message.getRawData(), message.getRawDataSize(),
                               [this, device](const juce::MidiMessage& m)
                               { handler(m, (juce::uint64)(juce::pointer_sized_uint)device); });
}

juce::StringArray InputManager::getOpenInputNames() const
{
    juce::StringArray names;
    for (auto* input : openInputs)
        names.add(input->getName());
    return names;
}

void InputManager::updateInputs()
{
    const auto* library = BmidiLibrary::get(options.libraryFileName);
    const auto available = MidiInputSource::listAvailable(options.includeSystemDevices, library);

    for (int r = 0; r < (int)selection.rows.size(); ++r)
    {
        const auto name = selection.rows[(size_t)r].name;

        if (!selection.rows[(size_t)r].on)
        {
            // Counting down keeps the indices still to be visited valid while entries are removed.
            for (int i = openInputs.size(); --i >= 0;)
            {
                if (openInputs[i]->getName() == name)
                {
                    // Removing the entry also deletes the input, so it is stopped first.
                    openInputs[i]->stop();
                    openInputs.remove(i);
                }
            }
            continue;
        }

        // An input already open is left alone, so a repeated call neither interrupts it nor opens
        // it twice.
        if (getOpenInputNames().contains(name))
            continue;

        std::unique_ptr<MidiInputSource> opened;
        for (auto& candidate : available)
        {
            if (candidate.name == name)
            {
                opened = MidiInputSource::open(candidate, *this, library,
                                               [this, input = inputNumber(name)](const juce::MidiMessage& m)
                                               { handler(m, input); });
                break;
            }
        }

        // Null both when no available input has this name and when opening it failed, so the row
        // of an unplugged device ends up switched off as well.
        if (opened != nullptr)
        {
            openInputs.add(opened.release());
            continue;
        }

        if (onInputOpenFailed)
            onInputOpenFailed();
        // Cleared before the callback runs, so the selector finds the row's new state and the next
        // call does not try this input again.
        selection.rows[(size_t)r].on = false;
        if (selection.onRowSwitchedOff)
            selection.onRowSwitchedOff(r);
    }
}

void InputManager::refreshInputList()
{
    juce::StringArray names;
    for (auto& input : MidiInputSource::listAvailable(options.includeSystemDevices,
                                                      BmidiLibrary::get(options.libraryFileName)))
        names.add(input.name);

    for (int i = names.size(); --i >= 0;)
        if (names[i].contains(OutputPortBank::ownerName))
            names.remove(i);
    names.sort(false);

    if (names == knownInputNames)
        return;

    // Stored before the callback, which may ask for the known names.
    knownInputNames = names;
    if (onInputDevicesChanged)
        onInputDevicesChanged();
}
