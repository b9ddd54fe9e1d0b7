/*
 * Keeps the set of open MIDI inputs in step with the selection's rows and with what is present.
 * updateInputs opens and closes by row, while the timer's refreshInputList closes inputs that have
 * vanished and reports a changed list. Both close through one method, which tells the owner the
 * input's number so that held keys can be released.
 */
#include "engine/InputManager.h"

#include "engine/EngineLog.h"
#include "engine/OutputPortBank.h"

namespace
{
constexpr int inputScanIntervalMs = 1000;
} // namespace

InputManager::InputManager(InputSelection& s, Handler h)
    : InputManager(s, std::move(h), Options())
{
}

InputManager::InputManager(InputSelection& s, Handler h, Options o, JackClient* j)
    : selection(s)
    , handler(std::move(h))
    , options(std::move(o))
    , jack(j)
{
    startTimer(inputScanIntervalMs);
}

InputManager::~InputManager()
{
    // The timer goes first so that no refresh runs during the teardown. Inputs are stopped here
    // without onInputClosed being called.
    stopTimer();
    for (auto* input : openInputs)
        input->stop();
}

void InputManager::close(int index)
{
    openInputs[index]->stop();
    // Both arrays lose the same index before the callback runs, so they still match if it looks at
    // the open inputs.
    openInputs.remove(index);
    const auto number = openNumbers.removeAndReturn(index);
    if (onInputClosed)
        onInputClosed(number);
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
    const auto available = MidiInputSource::listAvailable(options.includeSystemDevices, library, jack);

    for (int r = 0; r < (int)selection.rows.size(); ++r)
    {
        const auto name = selection.rows[(size_t)r].name;

        if (!selection.rows[(size_t)r].on)
        {
            // Walks backwards because close removes the entry and shifts the later ones down.
            for (int i = openInputs.size(); --i >= 0;)
                if (openInputs[i]->getName() == name)
                    close(i);
            continue;
        }

        if (getOpenInputNames().contains(name))
            continue;

        std::unique_ptr<MidiInputSource> opened;
        // Taken before opening because the handler's lambda captures it. A failed attempt uses up
        // its number, which leaves only a gap.
        const auto number = nextNumber++;
        for (auto& candidate : available)
        {
            if (candidate.name == name && openInputs.size() < maxOpenInputs)
            {
                opened = MidiInputSource::open(
                    candidate, library, [this, number](const juce::MidiMessage& m) { handler(m, number); },
                    jack);
                break;
            }
        }

        if (opened != nullptr)
        {
            openInputs.add(opened.release());
            openNumbers.add(number);
            continue;
        }

        if (openInputs.size() >= maxOpenInputs)
            EngineLog::get().writef("%d inputs are open, the most there can be: one more is not opened",
                                    maxOpenInputs);
        if (onInputOpenFailed)
            onInputOpenFailed();
        // Switched off before the callback, which thus finds the row already off; the next update
        // does not try it again.
        selection.rows[(size_t)r].on = false;
        if (selection.onRowSwitchedOff)
            selection.onRowSwitchedOff(r);
    }
}

void InputManager::refreshInputList()
{
    juce::StringArray names;
    for (auto& input : MidiInputSource::listAvailable(options.includeSystemDevices,
                                                      BmidiLibrary::get(options.libraryFileName), jack))
        names.add(input.name);

    // Gone while it may have held keys: closed, so that they are released, and so that it is
    // opened afresh when it comes back.
    for (int i = openInputs.size(); --i >= 0;)
        if (!names.contains(openInputs[i]->getName()))
            close(i);

    // The program's own ports are dropped only after the closing loop, so their absence from the
    // shown list closes nothing.
    for (int i = names.size(); --i >= 0;)
        if (names[i].contains(OutputPortBank::ownerName))
            names.remove(i);
    names.sort(false);

    if (names == knownInputNames)
        return;

    knownInputNames = names;
    if (onInputDevicesChanged)
        onInputDevicesChanged();
}
