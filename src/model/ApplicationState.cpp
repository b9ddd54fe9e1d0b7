#include "model/ApplicationState.h"

#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"

namespace
{
DelayedMidiMessageTimer& queueFrom(const MidiProcessor::Options& options)
{
    return options.queue != nullptr ? *options.queue : DelayedMidiMessageTimer::getInstance();
}
} // namespace

ApplicationState::ApplicationState()
    : ApplicationState(Options())
{
}

ApplicationState::ApplicationState(Options options)
    : arrangement(queueFrom(options.engine))
    , processor(MidiProcessor::Models{arrangement.getRoutingModel(), engineSettings,
                                      controls.getEngineSwitches(), liveInput, arrangement.getPluginChains()},
                options.engine)
    , inputManager(
          inputSelection,
          [this](const juce::MidiMessage& message, juce::uint64 input)
          { processor.processInputMessage(message, input); },
          options.inputs, processor.getJackClient())
    , quickLoad(
          liveInput,
          [this](const juce::File& file)
          {
              juce::String info;
              if (PresetFile::load(arrangement, file, info).failed())
                  return false;
              processor.resetEngine();
              return true;
          },
          PresetFolders::factoryPresets())
{
    arrangement.addListener(this);
    controls.addListener(this);
    settings.addListener(this);

    inputManager.onInputDevicesChanged = [this]
    {
        inputSelection.refresh(inputManager.getKnownInputNames());
        settings.announceInputListChanged();
        // Devices that stay are opened again as they were, as if chosen anew.
        inputManager.updateInputs();
    };
    inputSelection.onRowSwitchedOff = [this](int) { settings.announceInputListChanged(); };
    inputManager.onInputClosed = [this](juce::uint64 input) { processor.releaseInput(input); };

    processor.onQuickLoadRequest = [this](int slot) { quickLoad.requestLoad(slot); };
    processor.loadWaitingQuickLoad = [this] { return quickLoad.loadWaiting(); };
    quickLoad.addSlotListener(this);
}

ApplicationState::~ApplicationState()
{
    quickLoad.removeSlotListener(this);
    settings.removeListener(this);
    controls.removeListener(this);
    arrangement.removeListener(this);
}

void ApplicationState::voicesChanged(int numVoices)
{
    processor.setAllocatorMode(numVoices != 1 ? 1 : 0);
}

void ApplicationState::powerSwitched(bool on)
{
    if (!on)
        processor.resetEngine();
}

void ApplicationState::bypassSwitched(bool)
{
    processor.resetEngine();
}

void ApplicationState::loopbackSwitched(bool on)
{
    processor.setLoopbackEnabled(on);
}

void ApplicationState::inputsChanged()
{
    inputManager.updateInputs();
}

void ApplicationState::slotMarksChanged(int)
{
    processor.setQuickLoadWaiting(quickLoad.getWaitingSlot() >= 0);
}
