#include "model/ApplicationState.h"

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
          options.inputs)
{
    arrangement.addListener(this);
    controls.addListener(this);
}

ApplicationState::~ApplicationState()
{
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
